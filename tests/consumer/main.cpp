// Example: builds, edits, hashes and guards strings, lists a folder and catches the library's
// exception, through the installed qelBase and qelHash, and reports the tools' version and updates
// a view through qelToolsBase. Headers are included both ways the package offers: by their own
// name, and under qelLib/, where the tools' generic names cannot meet this program's own
// ModelBase.h.
#include "ModelBase.h"
#include <qelLib/IModelView.h>
#include <qelLib/ModelBase.h>
#include <qelLib/qelString.h>

#include "ToolsVersion.h"
#include "qelBufferInputStream.h"
#include "qelBufferOutputStream.h"
#include "qelCommandLine.h"
#include "qelCriticalSection.h"
#include "qelException.h"
#include "qelFileInputStream.h"
#include "qelFiles.h"
#include "qelListString.h"
#include "qelMd5HashFunction.h"
#include "qelStringConverter.h"

#include <cstdio>

namespace
{
struct CountingView : IModelView
{
    int updates = 0;
    void updateView() override { ++updates; }
};
} // namespace

namespace consumer
{
class Model : public ::ModelBase
{
public:
    void modelOperation() override {}
};
} // namespace consumer

int main()
{
    using namespace QELLIB;

    qelCriticalSection lock;
    lock.enter();
    qelString greeting("  hello, world  ");
    greeting.trim();
    greeting.replace("world", "qelLib");
    qelString loud(greeting);
    loud.makeUpper();
    lock.leave();

    uint32 index = 0;
    bool found = loud.find("QELLIB", index);
    // MD5 of the text: bytes in through one stream, the digest out through another.
    qelBufferInputStream text(reinterpret_cast<const uint8*>(greeting.c_str()), greeting.size());
    uint8 digest[16] = {};
    qelBufferOutputStream digestOut(digest, sizeof(digest));
    hash::qelMd5HashFunction md5;
    md5.setInputStream(&text);
    md5.setOutputStream(&digestOut);
    md5.hash();

    std::printf("%s | %s | hash %u | found at %u | md5 %s\n", greeting.c_str(), loud.c_str(), greeting.getHashCode(),
                found ? index : MAX_UINT32, qelStringConverter::toHex(digest, sizeof(digest)).c_str());

    // A listing starts with "." and ".." (except at the root), then the names in byte order.
    qelListString names;
    qelFiles::getFiles("C:\\usr", names);
    bool listed = names.size() > 2 && names[0] == "." && names[1] == "..";
    std::printf("C:\\usr holds %u entries\n", listed ? names.size() - 2 : 0);

    // qelException is not a std::exception: catch it by its own type.
    bool caught = false;
    try
    {
        qelFileInputStream missing("C:\\no\\such\\file.bin");
    }
    catch (const qelException& error)
    {
        std::printf("cannot read: %s\n", error.getDescription());
        caught = true;
    }
    // A command line from arguments: the program quoted, an argument with a blank too.
    qelListString arguments;
    arguments.add("prog");
    arguments.add("a b");
    qelString commandLine = qelCommandLine::getCommandLine(arguments);
    bool joined = commandLine == "\"prog\" \"a b\"";
    std::printf("command line %s\n", commandLine.c_str());

    // The tools' version is global, outside the library's namespace.
    qelString tools = ::getToolsVersion().toString();
    bool toolsVersion = tools == "1.4.501";
    std::printf("tools %s\n", tools.c_str());

    // The library's ModelBase and this program's own, side by side.
    CountingView view;
    consumer::Model model;
    model.registerView(&view);
    model.updateAllViews();
    bool updated = view.updates == 1 && consumer::ModelBase::kind() == 7;
    std::printf("views updated %d\n", view.updates);
    return found && listed && caught && joined && toolsVersion && updated ? 0 : 1;
}
