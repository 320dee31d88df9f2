/*
 * vantor_output.h -- what the render tool writes: straight RGBA images, file names from a pattern
 * with a frame number, output folders, and PNG files written whole or not at all.
 */
#ifndef VANTOR_OUTPUT_H
#define VANTOR_OUTPUT_H

#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

/* A straight (not premultiplied) RGBA image, four samples per pixel, rows top to bottom; samples
 * run 0..255 (bits 8) or 0..65535 (bits 16). */
struct Image {
	int32_t width = 0;
	int32_t height = 0;
	int32_t bits = 8;
	std::vector<uint16_t> samples;

	void Resize(int32_t w, int32_t h, int32_t b)
	{
		width = w;
		height = h;
		bits = b;
		samples.assign((size_t)w * (size_t)h * 4, 0);
	}
	uint16_t *Pixel(int32_t x, int32_t y) { return &samples[((size_t)y * (size_t)width + (size_t)x) * 4]; }
	const uint16_t *Pixel(int32_t x, int32_t y) const
	{
		return &samples[((size_t)y * (size_t)width + (size_t)x) * 4];
	}
};

/* File names from a pattern: the last run of '#' is replaced by the frame number, zero-padded to
 * the run's length (longer numbers keep all their digits). */
class OutputPattern {
public:
	explicit OutputPattern(std::string pattern);
	bool HasFrameNumber() const { return runLength_ > 0; }
	std::string NameFor(int64_t frame) const;

private:
	std::string pattern_;
	size_t runStart_ = 0;
	size_t runLength_ = 0;
};

/* The folder part of a path ("." when there is none). */
std::string FolderOf(const std::string &path);

/* Makes sure folder exists and files can be created in it: missing folders are made (and noted
 * in *created, outermost first, so that they can be taken away again); a probe file is created
 * and removed. Answers false with a message naming the folder and the cause. */
bool PrepareFolder(const std::string &folder, std::vector<std::string> *created, std::string *error);

/* Removes folders made by PrepareFolder that are still empty (innermost first). */
void RemoveEmptyFolders(const std::vector<std::string> &created);

/* Writes image as a PNG file (8 or 16 bits per channel as the image's, RGBA, not interlaced):
 * into a temporary file in the same folder, renamed over path once complete, so that path is
 * never seen half-written. Answers false with a message naming the file and the cause. */
bool WritePng(const std::string &path, const Image &image, std::string *error);

} // namespace vantor

#endif
