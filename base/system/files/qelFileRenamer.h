#pragma once
// Renames a batch of files of one folder by a rule: a pattern that builds each new name from
// characters of the old one and a running number, or a replacement of one text by another in
// which '*' and '?' carry parts of the old name into the new one. A preview lists the new names
// and tells whether one of them collides with an entry of the folder or with another new name.
//
// Names are bare names relative to the folder, compared byte by byte (letter case counts). A
// rename goes name by name without a collision test: the file system's rename never replaces an
// existing target, so a collision stops the batch instead of losing a file. Not safe for
// concurrent use: one thread at a time.

#include "qelBaseEnum.h"
#include "qelListString.h"
#include "qelString.h"
#include "qelTypes.h"

#define QEL_FILE_RENAMER_MODE_ROWS(ROW) \
    ROW(Pattern, 0) \
    ROW(Replace, 1)

namespace QELLIB
{
class QEL_API qelFileRenamer
{
public:
    // Which rule builds the new names.
    QEL_ENUM_CLASS(QEL_API, Mode, QEL_FILE_RENAMER_MODE_ROWS);

    // Told of every file of a rename, after it, on the renaming thread.
    class QEL_API IProgressNotifier
    {
    public:
        virtual ~IProgressNotifier();
        // The old name, the new name (equal when the file keeps its name) and (i + 1) / count.
        virtual void onProgress(const char* oldName, const char* newName, double progress) = 0;
    };

    // Mode Replace, one space to one space: every name stays as it is.
    qelFileRenamer();
    qelFileRenamer(const qelFileRenamer& other); // deep
    qelFileRenamer& operator=(const qelFileRenamer& other);
    virtual ~qelFileRenamer();

    // The folder and a copy of the names, each kept once, at its first place.
    void setFiles(const char* folder, const qelListString& names);
    // Mode Pattern: '?' copies the old name's next character, '|' skips one, a run of k '#' writes
    // the running number with at least k digits, any other character is written as it is.
    void setPatternMode(const char* pattern);
    // Mode Replace: from and to may hold '*' and '?', which carry the matched parts of the name.
    void setReplaceMode(const char* from, const char* to);

    // The new names, in the order of the names, into newNames (cleared first); sets collision to
    // true when one is found and never clears it. Changes no file. False when the folder or the
    // names are empty (newNames left alone) or the replace texts do not fit (newNames empty).
    bool preview(qelListString& newNames, bool& collision);
    // Renames every file whose new name differs from its old one and tells notifier (may be null)
    // of every file. False at the first file that cannot take its new name, or whose old or new
    // name is not a bare name; the files before it keep their new names.
    bool rename(IProgressNotifier* notifier);

private:
    // The work order of one preview or rename.
    struct RENAME_INFO
    {
        qelListString* previewList;  // may be null
        bool* collision;             // may be null
        IProgressNotifier* notifier; // may be null
        bool rename;
    };

    // The replace-to text asks no more of each wildcard than the replace-from text gives.
    bool isReplaceParamsValid();
    // The new name of old under pattern; moves the counter on by one per run of '#'.
    qelString applyPattern(const char* pattern, const char* oldName);
    bool processRename(RENAME_INFO& info);

    qelString mFolder;
    qelListString mFiles;
    Mode mMode;
    qelString mPattern;
    uint32 mCounter; // numbers the runs of '#'; 0 at the start of every preview and rename
    qelString mReplaceFrom;
    qelString mReplaceTo;
};
} // namespace QELLIB
