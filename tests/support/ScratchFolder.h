#pragma once
// A folder of the test's own under the system's temporary folder, removed
// with everything in it when the object goes: a test's files never meet
// those of another test, or of a second build tested at the same time.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class ScratchFolder {
public:
    // `stem` begins the folder's name ("settings-test" -> settings-test-a8Xq2Z).
    explicit ScratchFolder(const std::string &stem)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // False when no folder could be made (Path() is then empty).
    bool IsMade() const { return !m_path.empty(); }
    const std::filesystem::path &Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
