// A move made by another process, for the tests of moves across devices that need one: a user
// other than the test's (the rights of an unprivileged user), or a process that is killed in the
// middle of a move, or that is still running while another looks at what it left.
//
//   movehelper [--as UID:GID] [--cross-device] [--after-copy kill|hold] SOURCE DESTINATION
//
// --as drops to that user and group before anything else; --cross-device makes the move take
// the copy path on one file system; --after-copy kill ends the process with SIGKILL once the
// temporary copy is whole, hold prints "copied <temporary path>" and waits until its standard
// input closes. At the end the move's result is printed: Moved, Failed, HoldsMountPoint,
// NotRemovable, SourceRemains or MovedInPart.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <grp.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include "platform/FileManager.h"
#include "platform/PathCodec.h"

int main(int argc, char **argv)
{
    using platform::FileManager;
    FileManager::MoveSeam seam;
    std::string afterCopy;
    int at = 1;
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        const std::string option = argv[at];
        if (option == "--as" && at + 1 < argc) {
            unsigned uid = 0, gid = 0;
            if (std::sscanf(argv[++at], "%u:%u", &uid, &gid) != 2 || setgroups(0, nullptr) != 0
                || setgid(gid) != 0 || setuid(uid) != 0)
                return 2;
        } else if (option == "--cross-device") {
            seam.forceCrossDevice = true;
        } else if (option == "--after-copy" && at + 1 < argc) {
            afterCopy = argv[++at];
        } else {
            return 2;
        }
    }
    if (argc - at != 2)
        return 2;
    seam.afterCopy = [&afterCopy](const QString &temporary) {
        if (afterCopy == "kill")
            raise(SIGKILL);
        if (afterCopy == "hold") {
            std::printf("copied %s\n", platform::encodePath(temporary).constData());
            std::fflush(stdout);
            while (std::getchar() != EOF) { }
        }
    };
    FileManager::setMoveSeamForTesting(&seam);
    const auto result = FileManager::defaultManager().moveItem(
        platform::decodePath(argv[at]), platform::decodePath(argv[at + 1]));
    FileManager::setMoveSeamForTesting(nullptr);
    static const char *const names[] = { "Moved", "Failed", "HoldsMountPoint", "NotRemovable",
        "SourceRemains", "MovedInPart", "Held" };
    std::printf("%s\n", names[int(result)]);
    return 0;
}
