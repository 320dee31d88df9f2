/*
 * vantor_contact.cpp -- thumbnails and the contact sheet.
 */
#include "vantor_contact.h"

#include <algorithm>
#include <cmath>

namespace vantor {

Image MakeThumbnail(const Image &frame, int32_t maxSide)
{
	const int32_t longest = std::max(frame.width, frame.height);
	// The factor is the ceiling of the longest side over maxSide, and at least 1. For example, a
	// 1920x1080 frame with maxSide 256 gives 1920/256 = 7.5, so factor 8 and a 240x135 thumbnail;
	// a frame already within maxSide keeps factor 1.
	const int32_t factor = std::max(1, (longest + maxSide - 1) / maxSide);
	const int32_t w = (frame.width + factor - 1) / factor;
	const int32_t h = (frame.height + factor - 1) / factor;
	const double full = frame.bits == 16 ? 65535.0 : 255.0;
	Image thumb;
	thumb.Resize(w, h, 8);
	for (int32_t ty = 0; ty < h; ++ty) {
		for (int32_t tx = 0; tx < w; ++tx) {
			double sum[4] = {0, 0, 0, 0};
			int32_t count = 0;
			// The blocks on the right and bottom edges may be partial, hence the min; count holds
			// the pixels actually summed, and it is never 0.
			for (int32_t y = ty * factor; y < std::min(frame.height, (ty + 1) * factor); ++y) {
				for (int32_t x = tx * factor; x < std::min(frame.width, (tx + 1) * factor); ++x) {
					const uint16_t *p = frame.Pixel(x, y);
					const double a = p[3] / full;
					for (int c = 0; c < 3; ++c)
						sum[c] += p[c] / full * a;
					sum[3] += a;
					++count;
				}
			}
			uint16_t *out = thumb.Pixel(tx, ty);
			// Alpha is the plain mean over the block. Colour is the alpha-weighted sum divided by
			// the summed alpha, so a block that is fully transparent comes out black with alpha 0.
			const double alpha = sum[3] / count;
			for (int c = 0; c < 3; ++c)
				out[c] = sum[3] > 0 ? (uint16_t)std::lround(std::min(1.0, sum[c] / sum[3]) * 255.0) : 0;
			out[3] = (uint16_t)std::lround(alpha * 255.0);
		}
	}
	return thumb;
}

Image AssembleContactSheet(const std::map<int64_t, Image> &thumbnails, int32_t columns)
{
	const int32_t count = (int32_t)thumbnails.size();
	int32_t cellW = 1, cellH = 1;
	for (const auto &[frame, thumb] : thumbnails) {
		cellW = std::max(cellW, thumb.width);
		cellH = std::max(cellH, thumb.height);
	}
	if (columns <= 0)
		columns = std::max(1, (int32_t)std::ceil(std::sqrt((double)count)));
	// The count is capped at the thumbnail count so that no column is empty. An empty map still
	// yields a 1x1 grid.
	columns = std::max(1, std::min(columns, std::max(count, 1)));
	const int32_t rows = std::max(1, (count + columns - 1) / columns);
	Image sheet;
	sheet.Resize(kSheetGap + columns * (cellW + kSheetGap), kSheetGap + rows * (cellH + kSheetGap), 8);
	int32_t index = 0;
	for (const auto &[frame, thumb] : thumbnails) {
		// Cells fill row by row in map order, which is ascending frame number. A smaller thumbnail
		// sits at the top left of its cell, and the rest of the cell stays zero.
		const int32_t left = kSheetGap + (index % columns) * (cellW + kSheetGap);
		const int32_t top = kSheetGap + (index / columns) * (cellH + kSheetGap);
		for (int32_t y = 0; y < thumb.height; ++y)
			std::copy_n(thumb.Pixel(0, y), (size_t)thumb.width * 4, sheet.Pixel(left, top + y));
		++index;
	}
	return sheet;
}

} // namespace vantor
