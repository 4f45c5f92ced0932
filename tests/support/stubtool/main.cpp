// A stand-in for a system tool in tests. The folder of stubs (DOVREL_TOOL_FOLDER) holds a link per
// tool name to this program and, per tool, a file ".config/<name>" saying what to do after the call
// is recorded: "run <path>" (the real tool), "exit <status>", optionally preceded by a line "wait
// <file>" (block until that file exists, at most a minute; "{name}" in it stands for the last name
// of the last argument), and by lines "fail-if <text>" (exit 1 at once when an argument contains
// the text: that call's item resists). Every call is appended to "calls.log" as: name NUL, working
// folder NUL, argument count NUL, then per argument its length NUL and its bytes.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const char *dir = std::getenv("DOVREL_TOOL_FOLDER");
    if (!dir)
        return 125;
    std::string name = argv[0];
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name = name.substr(slash + 1);

    std::vector<char> cwd(4096);
    if (!::getcwd(cwd.data(), cwd.size()))
        cwd[0] = '\0';
    std::string record = name + '\0' + cwd.data() + '\0' + std::to_string(argc - 1) + '\0';
    for (int i = 1; i < argc; ++i) {
        const size_t length = std::strlen(argv[i]);
        record += std::to_string(length) + '\0';
        record.append(argv[i], length);
    }
    const std::string log = std::string(dir) + "/calls.log";
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        flock(fd, LOCK_EX);
        const char *data = record.data();
        size_t left = record.size();
        while (left > 0) {
            const ssize_t written = ::write(fd, data, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            data += written;
            left -= size_t(written);
        }
        flock(fd, LOCK_UN);
        ::close(fd);
    }

    std::ifstream config(std::string(dir) + "/.config/" + name);
    std::string line;
    while (std::getline(config, line)) {
        if (line.rfind("fail-if ", 0) == 0) {
            const std::string text = line.substr(8);
            for (int i = 1; i < argc; ++i) {
                if (std::strstr(argv[i], text.c_str()))
                    return 1;
            }
        } else if (line.rfind("wait ", 0) == 0) {
            std::string file = line.substr(5);
            if (const auto at = file.find("{name}"); at != std::string::npos && argc > 1) {
                std::string last = argv[argc - 1];
                if (const auto slash = last.rfind('/'); slash != std::string::npos)
                    last = last.substr(slash + 1);
                file.replace(at, 6, last);
            }
            struct stat st
            {
            };
            for (int i = 0; i < 6000 && ::stat(file.c_str(), &st) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (line.rfind("exit ", 0) == 0) {
            return std::atoi(line.c_str() + 5);
        } else if (line.rfind("run ", 0) == 0) {
            const std::string real = line.substr(4);
            std::vector<char *> args(argv, argv + argc + 1);
            args[0] = const_cast<char *>(real.c_str());
            execv(real.c_str(), args.data());
            return 127;
        }
    }
    return 0;
}
