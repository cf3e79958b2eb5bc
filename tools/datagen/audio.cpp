// The sound effects and music, synthesized here and encoded to Ogg Vorbis with libvorbisenc.
// Effects are short plucked, struck and noise sounds; the music plays the scores in data/music
// on a plucked zither over a soft drone, with a little room echo.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#include "generators.h"

namespace datagen {

namespace {

// Synthesizes mono signals as float samples and adds them to a Bundle as Ogg files. Pluck, Bell,
// Tone and Noise lengthen the signal they are given when needed and add onto what it holds, so
// sounds may overlap and be laid down in any order. An effect starts from its recipe in Effects, a
// music track from a score that ReadScore turns into notes and Perform plays. Both then pass
// through Normalize and EncodeOgg, with Room before them wherever an echo is wanted. Random
// numbers come from generators with given seeds, so one build makes the same sounds on every run.
constexpr int kRate = 44100;
constexpr float kPi = 3.14159265f;

using Signal = std::vector<float>;

// Equal temperament around A at 440 Hz: 12 steps double the frequency. Note 72 gives 440 *
// 2^(3/12), about 523 Hz. Fractions of a step work too.
float Midi(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// Only ever grows the signal, with silence, so a short sound added late cannot cut off a longer
// one already there.
void Ensure(Signal& s, size_t n) {
    if (s.size() < n) s.resize(n, 0.0f);
}

// Seconds to a sample index, rounded down: 0.5 becomes 22050. Negative times become 0, since the
// cast to an unsigned type needs a value that is not negative.
size_t At(float seconds) {
    return static_cast<size_t>(std::max(0.0f, seconds) * kRate);
}

// A plucked string (Karplus-Strong): warm, quickly fading, like a zither.
void Pluck(Signal& out, float start, float freq, float dur, float amp, unsigned seed,
           float damping = 0.996f) {
    // The length of the loop sets the pitch: 440 Hz gives 44100 / 440 = 100 whole samples, which
    // sounds at 441 Hz. At least 2 are kept so that a sample always has a different neighbour to
    // be averaged with.
    const size_t period = std::max<size_t>(2, static_cast<size_t>(kRate / freq));
    std::vector<float> line(period);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    for (auto& v : line) v = u(rng);
    const size_t s0 = At(start), n = At(dur);
    Ensure(out, s0 + n);
    size_t idx = 0;
    for (size_t i = 0; i < n; ++i) {
        const float v = line[idx];
        const float next = line[(idx + 1) % period];
        // Averaging each sample with the next dulls the loop a little on every pass, so the high
        // harmonics die first. The damping below 1 makes the rest fade as well.
        line[idx] = damping * 0.5f * (v + next);
        idx = (idx + 1) % period;
        // The last 200 samples ramp down to 1/200, so a string still ringing does not end in a
        // click. The test adds to i because n - 200 would wrap around for a sound shorter than
        // that.
        const float fade = i + 200 > n ? static_cast<float>(n - i) / 200.0f : 1.0f;
        out[s0 + i] += amp * v * fade;
    }
}

// A struck bell or chime: inharmonic partials with exponential decay.
void Bell(Signal& out, float start, float freq, float dur, float amp) {
    // Each row holds a frequency ratio, a loudness and a decay rate. Higher partials are quieter
    // and die sooner: at the end of dur the first is down to exp(-4), about 0.018, the last to
    // exp(-18).
    const float partials[][3] = {
        {1.0f, 1.0f, 1.0f}, {2.76f, 0.45f, 1.8f}, {5.4f, 0.25f, 3.0f}, {8.9f, 0.12f, 4.5f}};
    const size_t s0 = At(start), n = At(dur);
    Ensure(out, s0 + n);
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        float v = 0;
        for (const auto& p : partials)
            v += p[1] * std::sin(2 * kPi * freq * p[0] * t) * std::exp(-t * p[2] * 4.0f / dur);
        // Full level is reached after 1/400 s, which softens the strike. The four loudnesses add
        // up to 1.82, so the factor 0.5 below keeps the sum under amp.
        const float attack = std::min(1.0f, t * 400.0f);
        out[s0 + i] += amp * attack * v * 0.5f;
    }
}

// A soft sine tone with a smooth envelope (drone, pads, buzz when harmonics are given).
void Tone(Signal& out, float start, float freq, float dur, float amp, float attack, float release,
          int harmonics = 1, float glide = 0.0f) {
    // The times attack and release are in seconds and must be above zero, as the envelope divides
    // by them.
    const size_t s0 = At(start), n = At(dur);
    Ensure(out, s0 + n);
    float phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float f = freq * (1.0f + glide * t / dur);
        // The phase is summed step by step because the frequency may change with glide; computing
        // it as f * t would bend the pitch wrongly. A glide of 0.5 ends at one and a half times
        // freq.
        phase += 2 * kPi * f / kRate;
        float v = 0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin(phase * static_cast<float>(h)) / static_cast<float>(h);
        // The lowest of the three wins: the rise, the full level or the fall. When attack and
        // release together exceed dur, the two ramps cross below 1 and the tone never reaches full
        // level.
        const float env = std::min({1.0f, t / attack, (dur - t) / release});
        out[s0 + i] += amp * std::max(0.0f, env) * v;
    }
}

// A noise burst through a resonant band filter: clicks, clacks and whooshes.
void Noise(Signal& out, float start, float dur, float amp, float f0, float f1, float q, unsigned seed,
           float decay) {
    const size_t s0 = At(start), n = At(dur);
    Ensure(out, s0 + n);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    float lp = 0, bp = 0;
    for (size_t i = 0; i < n; ++i) {
        // Here t is the fraction of the sound already played, not seconds, so the sweep, the rise
        // over the first 2% and the decay all stretch with dur. A decay of 14 ends near exp(-14)
        // whatever the length.
        const float t = static_cast<float>(i) / static_cast<float>(n);
        // The coefficient of a state variable filter, worked out anew for each sample so that the
        // band moves in a straight line from f0 to f1.
        const float f = 2 * std::sin(kPi * (f0 + (f1 - f0) * t) / kRate);
        // The noise minus the low and band outputs is the high part, which then feeds the band and
        // the low part in turn. A larger q subtracts less of the band, so the filter rings longer
        // and sounds more pitched.
        const float hp = u(rng) - lp - bp / q;
        bp += f * hp;
        lp += f * bp;
        const float env = std::min(1.0f, t * 50) * std::exp(-t * decay);
        out[s0 + i] += amp * env * bp;
    }
}

// A small room: a few feedback combs in parallel, mixed under the dry sound.
Signal Room(const Signal& in, float mix, float tail_seconds) {
    // The extra length gives the echoes room to die away after the dry sound has ended.
    Signal out(in.size() + At(tail_seconds), 0.0f);
    std::copy(in.begin(), in.end(), out.begin());
    // Delays in samples, about 32 to 35 ms. They differ so that the repeats of the four combs
    // spread out instead of falling on the same instants.
    const size_t delays[] = {1557, 1617, 1491, 1422};
    Signal wet(out.size(), 0.0f);
    for (size_t d : delays) {
        Signal line(d, 0.0f);
        size_t k = 0;
        float lp = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const float y = line[k];
            // A low-pass inside the loop, so each repeat is duller than the one before. Its
            // weights add up to 1, and the 0.78 below makes the echo shrink on every pass.
            lp = 0.7f * y + 0.3f * lp;
            line[k] = out[i] + lp * 0.78f;
            k = (k + 1) % d;
            wet[i] += y * 0.25f;
        }
    }
    // The mixing waits until all combs have run, since each of them reads the dry sound from out.
    for (size_t i = 0; i < out.size(); ++i) out[i] = out[i] + mix * wet[i];
    return out;
}

// Scales the loudest sample to peak, up or down. A silent signal is left alone, as dividing by its
// peak of 0 would spoil it.
void Normalize(Signal& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    if (m > 0)
        for (float& v : s) v *= peak / m;
    // A short fade at both ends keeps the start and the end free of clicks.
    const size_t f = std::min<size_t>(s.size() / 2, 64);
    for (size_t i = 0; i < f; ++i) {
        s[i] *= static_cast<float>(i) / static_cast<float>(f);
        s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(f);
    }
}

// Encodes one channel at a variable bit rate. The steps follow the order libvorbis needs: set-up,
// three header packets, audio in chunks, an end mark, then the clean-up.
Bytes EncodeOgg(const Signal& pcm, float quality, const std::string& title) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kRate, quality) != 0)
        throw std::runtime_error("vorbis encoder set-up failed");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
    vorbis_comment_add_tag(&vc, "ENCODER", "kov_datagen");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // The serial number is fixed, so the same input does not give a different file on each run.
    ogg_stream_init(&os, 20261218);
    Bytes out;
    // A page only points into memory of the stream, which later calls reuse, so its bytes are
    // copied at once.
    auto put = [&out](const ogg_page& pg) {
        out.insert(out.end(), pg.header, pg.header + pg.header_len);
        out.insert(out.end(), pg.body, pg.body + pg.body_len);
    };
    ogg_packet hdr, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &hdr, &comm, &code);
    ogg_stream_packetin(&os, &hdr);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    while (ogg_stream_flush(&os, &og) != 0) put(og);
    const size_t chunk = 4096;
    // Moves whatever is ready from the encoder to the Ogg stream and from there to out. It runs
    // after every chunk and once more after the end mark, which releases the last blocks.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is asked for here: the bitrate manager takes the block and hands out the
            // packets in the loop below.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) put(og);
            }
        }
    };
    for (size_t pos = 0; pos < pcm.size(); pos += chunk) {
        const size_t n = std::min(chunk, pcm.size() - pos);
        float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        // Samples outside -1 to 1 are clipped, whatever the caller did about the level.
        for (size_t i = 0; i < n; ++i) buf[0][i] = std::clamp(pcm[pos + i], -1.0f, 1.0f);
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);  // the end of the stream
    drain();
    while (ogg_stream_flush(&os, &og) != 0) put(og);
    // The block goes before the state it was made from, and the info last, since the state refers
    // to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Notes of the effects: a major pentatonic around C5.
constexpr float C5 = 72, D5 = 74, E5 = 76, G5 = 79, A5 = 81, C6 = 84, E6 = 88, G4 = 67, A4 = 69, E4 = 64;

// One effect: its file name, the recipe that fills an empty signal, and the share of echo mixed
// in. An echo of 0 skips Room altogether.
struct Effect {
    const char* file;
    std::function<void(Signal&)> make;
    float echo;
};

// Times within a recipe are seconds from its start. Only the balance between its sounds counts, as
// the whole is normalized afterwards.
std::vector<Effect> Effects() {
    return {
        {"button_click.ogg",
         [](Signal& s) {
             Noise(s, 0, 0.04f, 0.8f, 2500, 1800, 4, 1, 14);
             Tone(s, 0, 1200, 0.05f, 0.25f, 0.001f, 0.04f);
         },
         0.0f},
        {"button_play_click.ogg",
         [](Signal& s) {
             Pluck(s, 0, Midi(C5), 0.5f, 0.7f, 2);
             Pluck(s, 0.09f, Midi(G5), 0.5f, 0.7f, 3);
         },
         0.25f},
        {"button_level_click.ogg", [](Signal& s) { Pluck(s, 0, Midi(G5), 0.35f, 0.8f, 4); }, 0.2f},
        {"button_pack_click.ogg",
         [](Signal& s) {
             Bell(s, 0, Midi(C5), 0.6f, 0.5f);
             Bell(s, 0.02f, Midi(E5), 0.6f, 0.35f);
         },
         0.25f},
        {"error.ogg",
         [](Signal& s) {
             Tone(s, 0, Midi(57), 0.16f, 0.45f, 0.005f, 0.05f, 4);
             Tone(s, 0.17f, Midi(53), 0.22f, 0.45f, 0.005f, 0.08f, 4);
         },
         0.0f},
        {"trophie.ogg",
         [](Signal& s) {
             const float notes[] = {C5, E5, G5, C6};
             for (int i = 0; i < 4; ++i) Bell(s, 0.12f * static_cast<float>(i), Midi(notes[i]), 1.1f, 0.45f);
             Bell(s, 0.5f, Midi(E6), 1.0f, 0.3f);
         },
         0.35f},
        {"inc_multiplier.ogg",
         [](Signal& s) {
             // The glide of 0.5 sweeps the tone up from 880 to 1320 Hz.
             Tone(s, 0, Midi(A5), 0.25f, 0.35f, 0.005f, 0.15f, 2, 0.5f);
             Pluck(s, 0.05f, Midi(E6), 0.3f, 0.5f, 5);
         },
         0.2f},
        {"bonus_ready.ogg",
         [](Signal& s) {
             const float notes[] = {G5, C6, E6};
             for (int i = 0; i < 3; ++i) Bell(s, 0.06f * static_cast<float>(i), Midi(notes[i]), 0.8f, 0.35f);
         },
         0.35f},
        {"use_bonus_shuffle.ogg",
         [](Signal& s) {
             Noise(s, 0, 0.55f, 1.4f, 400, 3500, 2.5f, 6, 2.5f);
             // Six short clacks over the whoosh, starting at 0.05 s and then every 0.07 s up to
             // 0.4 s, each with its own seed so that no two are alike.
             for (int i = 0; i < 6; ++i)
                 Noise(s, 0.05f + 0.07f * static_cast<float>(i), 0.05f, 0.5f, 1800, 1500, 5,
                       7 + static_cast<unsigned>(i), 12);
         },
         0.15f},
        {"tile_collapse.ogg",
         [](Signal& s) {
             Noise(s, 0, 0.06f, 1.0f, 1600, 1200, 6, 8, 10);
             Noise(s, 0.07f, 0.07f, 0.8f, 1300, 1000, 6, 9, 10);
             Tone(s, 0.07f, 620, 0.09f, 0.2f, 0.001f, 0.08f);
         },
         0.1f},
        {"tile_select.ogg",
         [](Signal& s) {
             Noise(s, 0, 0.05f, 0.9f, 2100, 1900, 7, 10, 12);
             Tone(s, 0, 880, 0.07f, 0.18f, 0.001f, 0.06f);
         },
         0.05f},
        {"level_normal.ogg",
         [](Signal& s) {
             const float notes[] = {E5, G5, C6};
             for (int i = 0; i < 3; ++i)
                 Pluck(s, 0.2f * static_cast<float>(i), Midi(notes[i]), 0.9f, 0.6f,
                       11 + static_cast<unsigned>(i));
         },
         0.35f},
        {"level_good.ogg",
         [](Signal& s) {
             const float notes[] = {C5, D5, E5, G5, C6};
             for (int i = 0; i < 5; ++i)
                 Pluck(s, 0.17f * static_cast<float>(i), Midi(notes[i]), 0.9f, 0.6f,
                       20 + static_cast<unsigned>(i));
             Bell(s, 0.85f, Midi(C6), 0.9f, 0.3f);
         },
         0.35f},
        {"level_excellent.ogg",
         [](Signal& s) {
             const float notes[] = {G4, A4, C5, D5, E5, G5, A5};
             for (int i = 0; i < 7; ++i)
                 Pluck(s, 0.14f * static_cast<float>(i), Midi(notes[i]), 0.9f, 0.55f,
                       30 + static_cast<unsigned>(i));
             for (float n : {C5, E5, G5, C6}) Bell(s, 1.0f, Midi(n), 1.2f, 0.25f);
         },
         0.4f},
        {"pack_lock_broken.ogg",
         [](Signal& s) {
             Noise(s, 0, 0.12f, 1.0f, 3000, 2000, 8, 40, 8);
             Bell(s, 0.02f, 1750, 0.4f, 0.25f);
             Bell(s, 0.25f, Midi(E5), 0.7f, 0.35f);
             Bell(s, 0.33f, Midi(A5), 0.7f, 0.3f);
         },
         0.3f},
        {"money.ogg",
         [](Signal& s) {
             // Multiplying the frequency by 1.5 raises the note by a fifth, here to about 1978 Hz.
             Bell(s, 0, Midi(E6) * 1.5f, 0.25f, 0.3f);
             Bell(s, 0.07f, Midi(C6) * 1.5f, 0.3f, 0.3f);
         },
         0.1f},
    };
}

// One music score of data/music: tempo, root, drone chords and melody phrases.
struct Score {
    // Tempo is in beats per minute and root is a MIDI note. These values hold when the score does
    // not set its own.
    float tempo = 60, root = 62;
    std::vector<int> chords;
    std::vector<std::vector<std::pair<float, float>>> phrases;  // midi note (or -1 rest), beats
};

// Reads a capital letter and an octave, without sharps or flats: D4 gives 2 + 12 * (4 + 1) = 62,
// and A4 gives 69.
float NoteNumber(const std::string& name) {
    static const std::map<char, int> base{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                          {'G', 7}, {'A', 9}, {'B', 11}};
    if (name.size() < 2 || base.count(name[0]) == 0) throw std::runtime_error("bad note " + name);
    return static_cast<float>(base.at(name[0]) + 12 * (std::stoi(name.substr(1)) + 1));
}

// Semitones above the root for degrees 1 to 7 of the major scale, indexed from 0.
const int kMajor[] = {0, 2, 4, 5, 7, 9, 11};

// Each line is a keyword with its values; empty lines and those starting with # are skipped. Notes
// are fixed as they are read, so root must stand before the phrases it applies to, while tempo may
// stand anywhere.
Score ReadScore(const std::string& path) {
    const Bytes b = ReadFile(path);
    std::istringstream in(std::string(b.begin(), b.end()));
    Score s;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "tempo") {
            w >> s.tempo;
        } else if (key == "root") {
            std::string n;
            w >> n;
            s.root = NoteNumber(n);
        } else if (key == "chords") {
            for (int c; w >> c;) s.chords.push_back(c);
        } else if (key == "phrase") {
            std::vector<std::pair<float, float>> p;
            for (std::string tok; w >> tok;) {
                const auto colon = tok.find(':');
                if (colon == std::string::npos)
                    throw std::runtime_error(path + ": note without length: " + tok);
                const std::string deg = tok.substr(0, colon);
                const float beats = std::stof(tok.substr(colon + 1));
                if (deg == "-") {
                    p.emplace_back(-1.0f, beats);
                    continue;
                }
                // Degrees run from 1 to 7. A token with nothing before its colon is refused here
                // too, as the terminating zero lies below '1'.
                const int d = deg[0] - '1';
                if (d < 0 || d > 6) throw std::runtime_error(path + ": bad degree " + tok);
                float note = s.root + static_cast<float>(kMajor[d]);
                // Each apostrophe raises the note an octave and each comma lowers it one. With
                // root 62, the token 5':2 becomes 62 + 7 + 12 = 81 for two beats.
                for (size_t k = 1; k < deg.size(); ++k)
                    note += deg[k] == '\'' ? 12.0f : deg[k] == ',' ? -12.0f : 0.0f;
                p.emplace_back(note, beats);
            }
            s.phrases.push_back(std::move(p));
        } else {
            throw std::runtime_error(path + ": cannot read " + line);
        }
    }
    if (s.chords.empty() || s.phrases.empty())
        throw std::runtime_error(path + ": a score needs chords and phrases");
    return s;
}

// Plays a score for at least min_seconds: the phrases in turn, every second round an octave
// higher and a little sparser, over the drone.
Signal Perform(const Score& s, float min_seconds, unsigned seed) {
    const float beat = 60.0f / s.tempo;
    Signal out;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    float t = 0.5f;
    int round = 0;
    // The time is checked only between rounds, so the last round is played to its end and the
    // piece usually runs longer than min_seconds.
    while (t < min_seconds) {
        for (const auto& phrase : s.phrases) {
            for (const auto& [note, beats] : phrase) {
                if (note > 0) {
                    const float n = note + (round % 2 == 1 ? 12.0f : 0.0f);
                    // In the higher rounds about 15% of the notes are left out. Time still moves
                    // on below, so a dropped note leaves a gap and the rhythm holds.
                    if (!(round % 2 == 1 && u(rng) < 0.15f))
                        Pluck(out, t, Midi(n), beats * beat + 1.2f, 0.32f, static_cast<unsigned>(rng()),
                              0.9975f);
                }
                t += beats * beat;
            }
        }
        ++round;
    }
    const float end = t + 1.0f;
    // The drone: one soft chord per bar of four beats, cycling the score's chords.
    size_t bar = 0;
    for (float bt = 0; bt < end; bt += 4 * beat, ++bar) {
        const int deg = s.chords[bar % s.chords.size()] - 1;
        for (int k = 0; k < 3; ++k) {
            // Stacks thirds of the scale and wraps past the seventh degree. Chord 5 has deg 4 and
            // takes steps 4, 6 and 1, the last an octave up: 7, 11 and 14 semitones.
            const int step = (deg + 2 * k) % 7;
            const float note =
                s.root - 12 + static_cast<float>(kMajor[step]) + ((deg + 2 * k) >= 7 ? 12.0f : 0.0f);
            // The extra 0.8 s equals the attack and the release, so each chord fades out while the
            // next one fades in.
            Tone(out, bt, Midi(note), 4 * beat + 0.8f, 0.05f, 0.8f, 0.8f, 2);
        }
        // A bass string two octaves under the root marks the start of each bar.
        Pluck(out, bt, Midi(s.root - 24 + static_cast<float>(kMajor[deg])), 4 * beat, 0.22f,
              static_cast<unsigned>(bar), 0.998f);
    }
    return Room(out, 0.35f, 2.0f);
}

}  // namespace

void AddSoundEffects(Bundle& bundle) {
    for (const auto& e : Effects()) {
        Signal s;
        e.make(s);
        // Room comes before Normalize because the echo changes the peak.
        Signal r = e.echo > 0 ? Room(s, e.echo, 0.4f) : s;
        Normalize(r, 0.8f);
        bundle.Add(kAudioMount, true, e.file, EncodeOgg(r, 0.4f, e.file));
    }
}

void AddMusicTrack(Bundle& bundle, const std::string& data_dir, int index) {
    struct Track {
        const char* score;
        const char* file;
    };
    const Track tracks[kMusicTracks] = {{"garden.txt", "music_garden.ogg"},
                                        {"river.txt", "music_river.ogg"},
                                        {"lanterns.txt", "music_lanterns.ogg"}};
    // The index must be from 0 to kMusicTracks - 1. It also sets the seed, so each track has its
    // own random choices.
    const Track& t = tracks[index];
    Signal m = Perform(ReadScore(data_dir + "/music/" + t.score), 66.0f, 100u + static_cast<unsigned>(index));
    Normalize(m, 0.7f);
    bundle.Add(kAudioMount, true, t.file, EncodeOgg(m, 0.2f, t.file));
}

}  // namespace datagen
