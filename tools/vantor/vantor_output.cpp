/*
 * vantor_output.cpp -- file names, output folders and PNG writing.
 */
#include "vantor_output.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor {

OutputPattern::OutputPattern(std::string pattern) : pattern_(std::move(pattern))
{
	// The last '#' marks the end of the run. For "a_####.png", end is 5 and start walks back to 2,
	// so the run is 4 long. A pattern with no '#' keeps runLength_ at 0.
	const size_t end = pattern_.find_last_of('#');
	if (end == std::string::npos)
		return;
	size_t start = end;
	while (start > 0 && pattern_[start - 1] == '#')
		--start;
	runStart_ = start;
	runLength_ = end - start + 1;
}

std::string OutputPattern::NameFor(int64_t frame) const
{
	if (runLength_ == 0)
		return pattern_;
	char digits[32];
	// %0* only pads: 42 gives "a_0042.png", and 12345 gives "a_12345.png".
	std::snprintf(digits, sizeof digits, "%0*lld", (int)runLength_, (long long)frame);
	return pattern_.substr(0, runStart_) + digits + pattern_.substr(runStart_ + runLength_);
}

std::string FolderOf(const std::string &path)
{
	// "out/f.png" gives "out", "/f.png" gives "/", and "f.png" gives ".".
	const size_t slash = path.find_last_of('/');
	if (slash == std::string::npos)
		return ".";
	if (slash == 0)
		return "/";
	return path.substr(0, slash);
}

namespace {

std::string Cause(int err) { return std::strerror(err); }

bool IsFolder(const std::string &path, int *err)
{
	struct stat st;
	if (stat(path.c_str(), &st) != 0) {
		*err = errno;
		return false;
	}
	*err = S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
	return *err == 0;
}

} // namespace

bool PrepareFolder(const std::string &folder, std::vector<std::string> *created, std::string *error)
{
	/* each missing level from the outside in */
	std::vector<std::string> levels;
	// The loop walks outward until a level exists, inserting each missing one at the front. For
	// "out/x/y" where only "out" exists, levels ends as ["out/x", "out/x/y"].
	for (std::string level = folder;; level = FolderOf(level)) {
		int err = 0;
		if (IsFolder(level, &err))
			break;
		// Any error other than a missing entry, such as lack of permission, stops the preparation.
		if (err != ENOENT) {
			*error = "output folder \"" + level + "\" cannot be used: " + Cause(err);
			return false;
		}
		levels.insert(levels.begin(), level);
		if (level == "." || level == "/" || FolderOf(level) == level)
			break;
	}
	for (const std::string &level : levels) {
		// EEXIST is accepted, so a folder created in the meantime does not fail the run.
		if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) {
			*error = "output folder \"" + level + "\" cannot be created: " + Cause(errno);
			return false;
		}
		created->push_back(level);
	}
	// The process id keeps concurrent runs from sharing a probe name, and O_EXCL refuses an
	// existing file.
	const std::string probe = folder + "/.vantor-probe-" + std::to_string(getpid());
	const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
	if (fd < 0) {
		*error = "output folder \"" + folder + "\" cannot be written: " + Cause(errno);
		return false;
	}
	close(fd);
	unlink(probe.c_str());
	return true;
}

void RemoveEmptyFolders(const std::vector<std::string> &created)
{
	// rmdir fails on non-empty folders, so folders holding output stay. The reverse order empties
	// a child before its parent is tried.
	for (auto it = created.rbegin(); it != created.rend(); ++it)
		rmdir(it->c_str());
}

namespace {

struct PngWriter {
	png_structp png = nullptr;
	png_infop info = nullptr;
	char message[256] = "";

	~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }

	static void OnError(png_structp png, png_const_charp text)
	{
		auto *self = static_cast<PngWriter *>(png_get_error_ptr(png));
		std::snprintf(self->message, sizeof self->message, "%s", text);
		// libpng's error handler must not return: the text is kept, then control jumps back to the
		// setjmp in WriteStream.
		png_longjmp(png, 1);
	}
	static void OnWarning(png_structp, png_const_charp) {}
};

/* Writes the PNG stream to an open file; answers false with the cause. */
bool WriteStream(FILE *file, const Image &image, std::string *cause)
{
	PngWriter writer;
	writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, &PngWriter::OnError,
	                                     &PngWriter::OnWarning);
	if (!writer.png || !(writer.info = png_create_info_struct(writer.png))) {
		*cause = "out of memory";
		return false;
	}
	const bool deep = image.bits == 16;
	std::vector<uint8_t> row((size_t)image.width * 4 * (deep ? 2 : 1));
	// writer and row exist before setjmp, so the longjmp lands in this frame without skipping
	// their destructors, and both are released on return.
	if (setjmp(png_jmpbuf(writer.png))) {
		*cause = writer.message;
		return false;
	}
	png_init_io(writer.png, file);
	png_set_IHDR(writer.png, writer.info, (png_uint_32)image.width, (png_uint_32)image.height,
	             deep ? 16 : 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	// A moderate zlib level between the fastest (1) and the smallest (9).
	png_set_compression_level(writer.png, 3);
	png_write_info(writer.png, writer.info);
	for (int32_t y = 0; y < image.height; ++y) {
		const uint16_t *src = image.Pixel(0, y);
		const size_t count = (size_t)image.width * 4;
		if (deep) {
			for (size_t i = 0; i < count; ++i) {
				row[2 * i] = (uint8_t)(src[i] >> 8);   /* PNG samples are big-endian */
				row[2 * i + 1] = (uint8_t)(src[i] & 0xFF);
			}
		} else {
			for (size_t i = 0; i < count; ++i)
				row[i] = (uint8_t)src[i];
		}
		png_write_row(writer.png, row.data());
	}
	png_write_end(writer.png, writer.info);
	return true;
}

} // namespace

bool WritePng(const std::string &path, const Image &image, std::string *error)
{
	const std::string folder = FolderOf(path);
	// The temporary file lives in the destination's own folder, so the rename stays on one
	// filesystem and replaces path in a single step.
	std::string temp = folder + "/.vantor-XXXXXX";
	std::vector<char> name(temp.begin(), temp.end());
	name.push_back('\0');
	const int fd = mkstemp(name.data());
	if (fd < 0) {
		*error = "cannot write \"" + path + "\": " + Cause(errno);
		return false;
	}
	temp = name.data();
	// mkstemp creates the file as 0600; the finished PNG gets the usual 0644.
	fchmod(fd, 0644);
	FILE *file = fdopen(fd, "wb");
	if (!file) {
		*error = "cannot write \"" + path + "\": " + Cause(errno);
		close(fd);
		unlink(temp.c_str());
		return false;
	}
	std::string cause;
	bool ok = WriteStream(file, image, &cause);
	// Buffered write errors may surface only at flush or close, so both are checked; fclose always
	// runs, but only the first cause is kept.
	if (ok && std::fflush(file) != 0) {
		cause = Cause(errno);
		ok = false;
	}
	if (std::fclose(file) != 0 && ok) {
		cause = Cause(errno);
		ok = false;
	}
	if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
		cause = Cause(errno);
		ok = false;
	}
	// On any failure the temporary file is removed and path is left as it was.
	if (!ok) {
		unlink(temp.c_str());
		*error = "cannot write \"" + path + "\": " + cause;
	}
	return ok;
}

} // namespace vantor
