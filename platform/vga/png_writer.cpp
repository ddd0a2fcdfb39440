// SPDX-License-Identifier: GPL-2.0-or-later
// libpng writing into memory. libpng reports errors by longjmp, so everything that owns memory is
// made before the setjmp and nothing with a destructor is made between it and the last call.
#include "platform/vga/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <stdexcept>
#include <utility>

namespace platform::vga {
namespace {

struct Output {
  std::string bytes;
};

// libpng hands over the file in successive chunks, which are appended in the order they come. The
// io pointer is the Output that encodePng registers.
void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  // A C++ exception must not unwind through libpng's C frames, so a failed append is reported as a
  // libpng error, which encodePng turns into its runtime_error.
  try {
    out->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    png_error(png, "out of memory");
  }
}

// Nothing is buffered here, yet a function is needed: given null, libpng would use its default
// flush, which takes the io pointer for a FILE.
void flushNothing(png_structp) {}

}  // namespace

std::string encodePng(int width, int height, const std::vector<std::uint32_t>& pixels) {
  // The signs are tested first because a negative size would become a huge std::size_t in the
  // product.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("encodePng: the pixels do not make a width x height image");
  }
  bool opaque = true;
  for (const std::uint32_t argb : pixels)
    opaque = opaque && (argb >> 24) == 0xFF;
  const std::size_t channels = opaque ? 3 : 4;

  // The rows in PNG's byte order, R, G, B (and A).
  std::vector<png_byte> raw(pixels.size() * channels);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  // Shifting the word's value gives the same bytes on any machine: 0x80FF4020 becomes FF 40 20 80.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    png_byte* p = &raw[i * channels];
    p[0] = static_cast<png_byte>(pixels[i] >> 16);
    p[1] = static_cast<png_byte>(pixels[i] >> 8);
    p[2] = static_cast<png_byte>(pixels[i]);
    if (!opaque) p[3] = static_cast<png_byte>(pixels[i] >> 24);
  }
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = &raw[y * static_cast<std::size_t>(width) * channels];

  Output out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) throw std::runtime_error("encodePng: libpng cannot start");
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 when called directly; an error in a later libpng call comes back here with a
  // nonzero value.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("encodePng: libpng failed");
  }
  png_set_write_fn(png, &out, writeBytes, flushNothing);
  png_set_compression_level(png, Z_BEST_COMPRESSION);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  // A member of a local is not moved implicitly, so without std::move the whole file would be
  // copied.
  return std::move(out.bytes);
}

}  // namespace platform::vga
