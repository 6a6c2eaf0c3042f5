// JPEG images for the tests: hand-made ones of flat blocks, and photographs made by cjpeg.
#pragma once

#include <string>

#include "codecs/jpeg/decoder.h"
#include "codecs/test_data.h"

namespace zolf::jpeg {

Data Segment(uint8_t marker, const Data& body);
Data App14Segment(uint8_t transform, uint16_t flags = 0);

// The segments of an 8-pixel-high image in which each coded DC value is a level minus 128.
Data FlatQuantTable(uint8_t step = 8);
Data FlatHuffmanTables();
Data FlatFrame(uint8_t components, size_t blocks_across = 1, uint8_t marker = kSof0);
Data FlatScanHeader(const Data& component_ids);
// One block for each level, each with the prediction 128.
Data FlatBlocks(const Data& levels);
// A whole image of 8 by 8 pixels of one colour, with `extra` segments at its start.
Data FlatImage(const Data& levels, const Data& extra = {});

Data Photograph(size_t width, size_t height, const std::string& cjpeg_options);

// `data` must outlive the source, which delivers at most `piece` bytes at a time.
JPEGSource SourceOf(const Data& data, size_t piece = 1000);
// Interleaved pixels.
Data DecodeAll(JPEGDecoder& decoder);
Data Decode(const Data& image, const DecoderOptions& options = {});

}  // namespace zolf::jpeg
