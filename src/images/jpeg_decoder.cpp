#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jerror.h>
#include <jpeglib.h>

#include "images/picture_decode.hpp"

namespace images {
namespace {

// A hostile progressive file can carry thousands of tiny scans, each costing a full pass.
constexpr int kMaxScans = 500;

// libjpeg's default error handler exits the process; this one jumps back into decode_into.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
};

struct JpegProgress {
  jpeg_progress_mgr manager;
  JpegErrors* errors;
};

[[noreturn]] void on_error_exit(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void on_emit_message(j_common_ptr info, int level) {
  // Level -1 is a warning about corrupt data; libjpeg goes on and fills the rest with grey.
  // A file cut short is reported as a failure, other warnings (extraneous bytes) are harmless.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
    reinterpret_cast<JpegErrors*>(info->err)->truncated = true;
  }
}

void on_output_message(j_common_ptr) {}

void on_progress(j_common_ptr info) {
  if (!info->is_decompressor) return;
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) {
    auto* errors = reinterpret_cast<JpegProgress*>(info->progress)->errors;
    std::snprintf(errors->message, sizeof errors->message, "too many scans");
    std::longjmp(errors->jump, 1);
  }
}

struct JpegJob {
  const std::uint8_t* data;
  unsigned long size;
  const DecodeLimits* limits;
  Picture* out;
  const char* failure;  // our own reason, when not libjpeg's
};

std::uint8_t mul255(unsigned a, unsigned b) {
  return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// Everything that must survive the longjmp lives behind the job pointer, outside this frame.
bool decode_into(JpegJob* job, JpegErrors* errors) {
  jpeg_decompress_struct info{};
  JpegProgress progress{};
  info.err = jpeg_std_error(&errors->manager);
  errors->manager.error_exit = on_error_exit;
  errors->manager.emit_message = on_emit_message;
  errors->manager.output_message = on_output_message;
  progress.manager.progress_monitor = on_progress;
  progress.errors = errors;
  if (setjmp(errors->jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress.manager;
  jpeg_mem_src(&info, job->data, job->size);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    job->failure = "no picture";
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (!fits_limits(info.image_width, info.image_height, *job->limits)) {
    job->failure = "picture too large";
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const std::uint32_t width = info.output_width, height = info.output_height;
  if (!fits_limits(width, height, *job->limits)) {
    job->failure = "picture too large";
    jpeg_destroy_decompress(&info);
    return false;
  }
  job->out->width = width;
  job->out->height = height;
  job->out->rgba.resize(std::size_t{width} * height * 4);
  while (info.output_scanline < height) {
    JSAMPROW row = job->out->rgba.data() + std::size_t{info.output_scanline} * width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  if (cmyk) {
    // Files written by Adobe software store CMYK inverted; convert in place to RGBA.
    const bool inverted = info.saw_Adobe_marker;
    for (std::size_t i = 0; i < job->out->rgba.size(); i += 4) {
      std::uint8_t* p = job->out->rgba.data() + i;
      unsigned c = p[0], m = p[1], y = p[2], k = p[3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      p[0] = mul255(c, k), p[1] = mul255(m, k), p[2] = mul255(y, k), p[3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (errors->truncated) {
    job->failure = "picture cut short";
    return false;
  }
  return true;
}

}  // namespace

PictureResult decode_jpeg(Bytes bytes, const DecodeLimits& limits) {
  if (bytes.empty()) return std::unexpected(std::string("jpeg: empty"));
  Picture picture;
  JpegJob job{bytes.data(), static_cast<unsigned long>(bytes.size()), &limits, &picture, nullptr};
  JpegErrors errors{};
  if (!decode_into(&job, &errors)) {
    return std::unexpected(std::string("jpeg: ") + (job.failure ? job.failure : errors.message));
  }
  return picture;
}

}  // namespace images
