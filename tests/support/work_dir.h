#pragma once
// A private folder under /tmp for one session: the X server's log, the program's runtime folder
// and trace, screenshots. Removed when the object goes, unless keep() was called (a failed test
// keeps it for a look).

#include <string>

namespace testsupport {

class WorkDir {
public:
    // Throws std::runtime_error when no folder can be made.
    explicit WorkDir(const std::string& prefix = "plyra-e2e");
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Makes a subfolder with mode 0700 (a runtime folder must be private) and returns its path.
    std::string makePrivateDir(const std::string& name) const;
    void keep() { m_keep = true; }

private:
    std::string m_path;
    bool m_keep = false;
};

// The whole file, or empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace testsupport
