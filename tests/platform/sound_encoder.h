/*
 * Builds a sine tone in memory and returns it as a complete Ogg Vorbis file in a byte vector,
 * ready to be written to disk or given to a stream. Samples go to the encoder in blocks of at most
 * 1024 frames; the packets it gives back are gathered into pages, and the pages are appended to
 * the output. The three header packets must come first, and the loop ends only when the page
 * marked as the last has been written.
 */
#pragma once
// Ogg Vorbis data encoded at test time with libvorbisenc: every sound the tests play is made here.

#include <kov/types.h>

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sound_fixture {

using namespace KOV;

// A tone of `seconds` at `hz`; with `click` the first 5 ms are a loud square, so a restart that does
// not begin at the first sample is heard as a missing click.
inline std::vector<u8> EncodeOgg(f32 seconds, int channels, int rate, f32 hz = 440.0f, bool click = false) {
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.3f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state os;
    // The stream's serial number is fixed, so it adds no difference between two encodings of the
    // same tone.
    ogg_stream_init(&os, 7);

    std::vector<u8> out;
    ogg_page page;
    // A page only points into libogg's own memory, which later calls reuse, so its bytes are
    // copied at once.
    auto put_page = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comment);
    // The flush below forces the headers out even if their page is not full, since Vorbis audio
    // must begin on a fresh page.
    ogg_stream_packetin(&os, &header_code);
    while (ogg_stream_flush(&os, &page) != 0) put_page(page);

    const long frames = std::lround(seconds * static_cast<f32>(rate));
    // 5 ms in frames: 22050 / 200 gives 110.
    const long click_frames = rate / 200;
    long done = 0;
    bool eos = false;
    while (!eos) {
        const long n = std::min(1024L, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (long i = 0; i < n; ++i) {
                const long t = done + i;
                float v = 0.5f * std::sin(6.2831853f * hz * static_cast<f32>(t) / static_cast<f32>(rate));
                // The sign flips every 20 frames, so at 22050 Hz the click is a square wave of
                // about 551 Hz.
                if (click && t < click_frames) v = (t / 20) % 2 == 0 ? 0.9f : -0.9f;
                for (int c = 0; c < channels; ++c) buffer[c][i] = v;
            }
            done += n;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        } else {
            // Writing 0 frames tells the encoder that the input has ended. Without it no packet
            // would carry the end mark, eos would stay false and the loop would not finish.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                // Pages go out at about 512 bytes, so even a short sound spans several. The packet
                // with the end mark forces out the last page however small it is.
                while (!eos && ogg_stream_pageout_fill(&os, &page, 512) != 0) {
                    put_page(page);
                    if (ogg_page_eos(&page) != 0) eos = true;
                }
            }
        }
    }
    // Cleared in the reverse order of their set-up, because the block refers to the dsp state and
    // that to the info.
    ogg_stream_clear(&os);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace sound_fixture
