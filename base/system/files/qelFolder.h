#pragma once
// A path to a folder, with an existence test and a listing of the folder's entries.

#include "qelFileItem.h"
#include "qelListString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelFolder : public qelFileItem
{
public:
    qelFolder();
    explicit qelFolder(const char* path);
    qelFolder(const qelFolder& other);
    ~qelFolder() override;

    qelFolder& operator=(const qelFolder& other);

    // True when the path names a folder that could be made the current folder (the current
    // folder does not change); false for an empty path.
    bool exists() override;
    // False with the list unchanged when the folder does not exist. Otherwise the list is cleared
    // and receives the name of every entry, "." and ".." first, then the others in byte order;
    // false, with the list empty, when the folder cannot be searched. A path of any length lists
    // that folder or fails.
    virtual bool getFiles(qelListString& files);
};
} // namespace QELLIB
