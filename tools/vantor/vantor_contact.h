/*
 * vantor_contact.h -- the contact sheet: rendered frames scaled down and laid out in a grid, in
 * frame order, on one 8-bit image.
 */
#ifndef VANTOR_CONTACT_H
#define VANTOR_CONTACT_H

#include <map>

#include "vantor_output.h"

namespace vantor {

/* The longest side of a thumbnail, in pixels. */
constexpr int32_t kThumbnailSide = 256;
/* Pixels between thumbnails and around the sheet. */
constexpr int32_t kSheetGap = 8;

/* The frame reduced by a whole factor so that neither side exceeds maxSide, each thumbnail pixel
 * the average of its block (weighted by alpha, so transparent pixels lend no colour), 8 bits. */
Image MakeThumbnail(const Image &frame, int32_t maxSide = kThumbnailSide);

/* The thumbnails (keyed by frame number) in rows of columns cells (0: as square a grid as the
 * count allows), each cell as large as the largest thumbnail; the gaps are transparent. */
Image AssembleContactSheet(const std::map<int64_t, Image> &thumbnails, int32_t columns);

} // namespace vantor

#endif
