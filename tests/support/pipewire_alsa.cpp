/*
 * Makes PipeWire's ALSA plugin usable without installing its package. The package file named in
 * the environment is unpacked under the caller's folder, the unpacked tree is searched for the
 * plugin library, and a new configuration is assembled from the system's file, two type
 * definitions and the package's own two snippets. The result points into the unpacked tree, so the
 * caller's folder has to outlive its use.
 */
#include "tests/support/pipewire_alsa.h"

#include "tests/support/child_process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {
namespace {

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

std::optional<std::string> pipewireAlsaConfig(const std::string& dir)
{
    const char* deb = std::getenv("PLYRA_PIPEWIRE_ALSA_DEB");
    if (deb == nullptr || *deb == '\0') return std::nullopt;
    const std::string root = dir + "/pipewire-alsa";
    const ToolResult r = runTool({"dpkg-deb", "-x", deb, root}, Environment::current(), Millis{20000});
    if (!r.status.isSuccess()) throw std::runtime_error("dpkg-deb -x " + std::string(deb) + ": " + r.err);
    // The plugin's own configuration, with its libraries where they were unpacked.
    const std::string conf = root + "/usr/share/alsa/alsa.conf.d";
    // …/usr/lib/<the machine's triplet>/alsa-lib
    std::string libs;
    // The triplet differs between machines, so the folder is searched for. A package without
    // usr/lib makes the iterator throw filesystem_error, which is a std::runtime_error too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "/usr/lib"))
        if (entry.path().filename() == "libasound_module_pcm_pipewire.so") libs = entry.path().parent_path().string();
    if (libs.empty()) throw std::runtime_error(std::string(deb) + " holds no ALSA plugin");
    const std::string path = dir + "/alsa.conf";
    std::ofstream out(path);
    out << contentOf("/usr/share/alsa/alsa.conf") << "\n"
        << "pcm_type.pipewire { lib \"" << libs << "/libasound_module_pcm_pipewire.so\" }\n"
        << "ctl_type.pipewire { lib \"" << libs << "/libasound_module_ctl_pipewire.so\" }\n"
        << contentOf(conf + "/50-pipewire.conf") << "\n"
        << contentOf(conf + "/99-pipewire-default.conf") << "\n";
    // Flushing first brings out buffered write errors; a file that could not be opened also shows
    // up here.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace testsupport
