#pragma once
// A file-system item: an object that keeps one path. qelFile adds an open file, qelFolder a
// listing; whether the item exists is for each kind to say.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelFileItem
{
public:
    qelFileItem();                          // empty path
    explicit qelFileItem(const char* path); // a null path is the empty path
    qelFileItem(const qelFileItem& other);
    virtual ~qelFileItem();

    qelFileItem& operator=(const qelFileItem& other);

    virtual bool exists() = 0;

    void setPath(const char* path);
    // Valid until the path changes.
    const char* getPath() const;

private:
    qelString mPath;
};
} // namespace QELLIB
