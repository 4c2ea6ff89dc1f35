/*
 * Encodes interleaved stereo floats to Ogg Vorbis in libvorbis's usual order: VBR setup, the
 * comment tags, the three header packets flushed onto their own pages, then the audio fed in
 * chunks and drained from analysis block to packet to page until the end-of-stream page is out.
 * Everything is written to `path` + ".part", which is renamed over `path` only when every page
 * write and the close succeeded. On any failure after opening, the partial file is removed and
 * `error` is set.
 */
#include "ogg_vorbis.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstdlib>

#include "dsp.h"

namespace music {

namespace {

constexpr int kSerial = 0x4d555349;  // fixed: the same bytes on every run
// Frames handed to the encoder per analysis buffer; the last chunk is whatever remains.
constexpr int kChunk = 4096;

// Writes a page's header and then its body; false as soon as either write comes up short.
bool WritePage(std::FILE* f, const ogg_page& page) {
    return std::fwrite(page.header, 1, page.header_len, f) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, f) == static_cast<size_t>(page.body_len);
}

}  // namespace

bool WriteOggVorbis(const std::string& path, const std::vector<float>& stereo, float quality,
                    const Comments& comments, std::string& error) {
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = "cannot write " + temp;
        return false;
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Two channels at kRate. A nonzero return means the quality was rejected, and the empty
    // temporary file is removed before returning.
    if (vorbis_encode_init_vbr(&vi, 2, kRate, quality) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        std::remove(temp.c_str());
        error = "libvorbisenc refused quality " + std::to_string(quality);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    for (const auto& [key, value] : comments)
        vorbis_comment_add_tag(&vc, key.c_str(), value.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, kSerial);
    ogg_packet header, headerComments, headerCode;
    // The three header packets (identification, comments, codebooks) must be in the stream before
    // any audio packet.
    vorbis_analysis_headerout(&vd, &vc, &header, &headerComments, &headerCode);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComments);
    ogg_stream_packetin(&os, &headerCode);
    ogg_page page;
    bool ok = true;
    // The audio starts on a page of its own.
    while (ok && ogg_stream_flush(&os, &page) != 0) ok = WritePage(f, page);

    const size_t frames = stereo.size() / 2;
    size_t done = 0;
    bool eos = false;
    while (ok && !eos) {
        // Frames still to hand over, at most kChunk; it reaches 0 once all the input has been
        // given.
        size_t n = std::min<size_t>(kChunk, frames - done);
        // Writing 0 frames tells the encoder the input has ended, so it flushes its remaining
        // blocks and eventually marks the last page end-of-stream, which ends the outer loop. With
        // empty input this happens on the first pass.
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // The encoder takes one buffer per channel, so each interleaved frame is split into
            // left and right.
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                buffer[0][i] = stereo[2 * (done + i)];
                buffer[1][i] = stereo[2 * (done + i) + 1];
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        // Each finished block is analysed and passed through the bitrate manager, and every packet
        // it releases is paged out. A failed write clears `ok`, which stops all the nested loops.
        while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (ok && vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ok && ogg_stream_pageout(&os, &page) != 0) {
                    ok = WritePage(f, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // A failing close can mean buffered bytes never reached the file, so it counts as a failed
    // write.
    if (std::fclose(f) != 0) ok = false;
    // The rename happens only when everything succeeded, so `path` is either the complete new file
    // or left as it was.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace music
