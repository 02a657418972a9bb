// PNG files through stb_image_write (the one place that compiles it): encoded in memory, written to a
// temporary file beside the target and renamed over it.
#include <host/viewport/SoftwareRenderer.h>

#include <host/values/MessageLog.h>

// Third-party code: its warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace host {

namespace {

// Logs the reason and returns it in the status, so each failure in writePng is reported in both
// places with the same text.
MStatus fail(const std::string& text) {
    MessageLog::instance().add(MessageKind::Error, text);
    return MStatus(MStatus::kFailure, MString(text));
}

// Callback for the encoder. It appends rather than assigns, so the output is complete even if it
// arrives in several pieces.
void appendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::string*>(context);
    bytes->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

} // namespace

// Clears the output first, so a refused image leaves it empty. The pixels must be tightly packed
// with four bytes each: a 2 by 3 image needs exactly 24.
bool encodePng(const RgbaImage& image, std::string& bytes) {
    bytes.clear();
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return false;
    }
    return stbi_write_png_to_func(appendBytes, &bytes, image.width, image.height, 4, image.pixels.data(),
                                  image.width * 4) != 0 &&
           !bytes.empty();
}

// Checks the arguments, encodes, and then touches the disk, so a bad image or folder leaves no
// file behind. An existing target stays intact until the final rename.
MStatus writePng(const RgbaImage& image, const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) {
        return fail("Cannot write a picture: no file name given");
    }
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return fail("Cannot write '" + path + "': the picture is empty");
    }
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code error;
    // With the error code overload a failed query returns false instead of throwing, so an
    // unreadable folder is reported like an absent one.
    if (!fs::is_directory(folder, error)) {
        return fail("Cannot write '" + path + "': the folder '" + folder.string() + "' does not exist");
    }
    if (fs::is_directory(target, error)) {
        return fail("Cannot write '" + path + "': it is a folder");
    }

    std::string encoded;
    if (!encodePng(image, encoded)) {
        return fail("Cannot write '" + path + "': the picture could not be encoded");
    }

    // The temporary file sits in the target's folder because a rename cannot cross file systems.
    // The process id keeps separate processes apart: out/a.png written by process 42 goes through
    // out/.a.png.tmp42.
    const fs::path temporary =
        folder / ("." + target.filename().string() + ".tmp" + std::to_string(static_cast<long>(::getpid())));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
        // Closing before the test matters, since buffered bytes may reach the disk just here and a
        // full disk would show up as a failed close.
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            return fail("Cannot write '" + path + "': writing '" + temporary.string() + "' failed");
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        // The message is copied first because the remove below reuses the same error code.
        const std::string reason = error.message();
        fs::remove(temporary, error);
        return fail("Cannot write '" + path + "': " + reason);
    }
    return MStatus::kSuccess;
}

} // namespace host
