#include "../ProcessIdentity.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <string>
#include <unistd.h>

int ProcessIdentity::current()
{
    return (int) getpid();
}

bool ProcessIdentity::isRunning (int pid)
{
    if (pid <= 0 || kill (pid, 0) != 0)
        return false;
    // A zombie still answers kill(); its state in /proc says it has ended.
    std::ifstream status ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    std::getline (status, line);
    const auto close = line.rfind (')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

bool ProcessIdentity::isChildOfThisProcess (int pid)
{
    if (pid <= 0)
        return false;
    // "/proc/<pid>/stat": pid (name) state ppid …; the name may hold spaces and parentheses.
    std::ifstream status ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    std::getline (status, line);
    const auto close = line.rfind (')');
    if (close == std::string::npos || close + 4 >= line.size())
        return false;
    const auto fields = line.substr (close + 4); // after ") S "
    return std::atoi (fields.c_str()) == (int) getpid();
}

bool ProcessIdentity::terminate (int pid)
{
    return pid > 0 && kill (pid, SIGKILL) == 0;
}

bool ProcessIdentity::tieToThisProcess (int)
{
    return true;
}
