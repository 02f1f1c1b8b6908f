#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the sample sounds into examples/sounds/: every sound as WAV, MIDI and MP3.

    key     key click of the keypad and the digit lists
    reset   route-set chime
    step1   stepping chime for the column value 1 (also the one stepping sound)
    step2   stepping chime for the column value 2
    step3   stepping chime for the column value 3
    pre     pre-announcement chime

WAV and MIDI are written here with the standard library only; MP3 is encoded from
the WAV by GStreamer on the command line (gst-launch-1.0 with lamemp3enc). The
output is the same on every run, so the committed files only change when this
script does.

usage: scripts/make-sounds.py [output folder]   (default: examples/sounds)
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import wave

RATE = 22050          # mono, 16-bit: plenty for chimes, and the files stay tiny
PEAK = 0.7            # of full scale, so mixed partials never clip

# A note: (start in seconds, MIDI key number, length in seconds).
# Each sound: (notes, total length in seconds, MIDI program (0-based GM) or None
# for the percussion channel).
SOUNDS = {
    # A short wooden click; on MIDI the Claves of the GM percussion set.
    "key": ([(0.0, 75, 0.04)], 0.08, None),
    # Route set: a rising three-note signal.
    "reset": ([(0.0, 72, 0.20), (0.18, 76, 0.20), (0.36, 79, 0.45)], 0.95, 14),
    # Stepping chimes: a falling pair, a falling triple, a rising pair.
    "step1": ([(0.0, 76, 0.25), (0.22, 72, 0.35)], 0.65, 14),
    "step2": ([(0.0, 79, 0.20), (0.18, 76, 0.20), (0.36, 72, 0.35)], 0.80, 14),
    "step3": ([(0.0, 72, 0.25), (0.22, 79, 0.35)], 0.65, 14),
    # Pre-announcement: the four-note bus chime.
    "pre": ([(0.0, 81, 0.25), (0.25, 77, 0.25), (0.50, 79, 0.25), (0.75, 72, 0.45)], 1.30, 11),
}


def key_hz(key):
    return 440.0 * 2.0 ** ((key - 69) / 12.0)


def render(notes, total, program):
    """Bell-like partials with an exponential decay, mixed and normalised."""
    n = int(total * RATE)
    buf = [0.0] * n
    for start, key, length in notes:
        f = key_hz(key)
        if program is None:
            # The click: a high tone that dies within a few milliseconds.
            partials = [(1.0, 1.0), (2.3, 0.5)]
            tau = length / 6.0
        else:
            partials = [(1.0, 1.0), (2.0, 0.35), (3.0, 0.12), (4.2, 0.05)]
            tau = length / 2.5
        first = int(start * RATE)
        ring = min(n - first, int((length * 2.5) * RATE))
        attack = int(0.004 * RATE)  # no click at the onset of a chime
        for i in range(ring):
            t = i / RATE
            env = math.exp(-t / tau)
            if i < attack:
                env *= i / attack
            s = 0.0
            for mult, amp in partials:
                s += amp * math.sin(2.0 * math.pi * f * mult * t)
            buf[first + i] += env * s
    # Fade out the last 10 ms so every sound ends on silence.
    fade = int(0.010 * RATE)
    for i in range(fade):
        buf[n - 1 - i] *= i / fade
    top = max(abs(x) for x in buf) or 1.0
    scale = PEAK * 32767.0 / top
    return [int(round(x * scale)) for x in buf]


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def varlen(value):
    """A MIDI variable-length quantity."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def write_midi(path, notes, total, program):
    """Standard MIDI file, format 0, one track, 480 ticks a quarter at 120 bpm."""
    division = 480
    ticks_per_second = division * 2  # 120 bpm: a quarter lasts 0.5 s
    channel = 9 if program is None else 0
    velocity = 100
    events = []  # (tick, order, bytes): note-offs sort before note-ons at the same tick
    for start, key, length in notes:
        on = int(round(start * ticks_per_second))
        off = int(round((start + length) * ticks_per_second))
        events.append((on, 1, bytes([0x90 | channel, key, velocity])))
        events.append((off, 0, bytes([0x80 | channel, key, 0])))
    events.sort(key=lambda e: (e[0], e[1]))

    track = bytearray()
    track += varlen(0) + b"\xFF\x51\x03" + (500000).to_bytes(3, "big")  # tempo
    if program is not None:
        track += varlen(0) + bytes([0xC0 | channel, program])
    now = 0
    for tick, _, data in events:
        track += varlen(tick - now) + data
        now = tick
    end = max(now, int(round(total * ticks_per_second)))
    track += varlen(end - now) + b"\xFF\x2F\x00"  # end of track

    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, division))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def write_mp3(wav_path, mp3_path):
    launcher = shutil.which("gst-launch-1.0")
    if launcher is None:
        sys.exit("make-sounds: gst-launch-1.0 is missing (Debian package gstreamer1.0-tools)")
    subprocess.run(
        [launcher, "-q",
         "filesrc", "location=" + wav_path, "!", "wavparse", "!", "audioconvert", "!",
         "lamemp3enc", "target=bitrate", "bitrate=64", "cbr=true", "!", "xingmux", "!",
         "filesink", "location=" + mp3_path],
        check=True)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "examples", "sounds")
    os.makedirs(out, exist_ok=True)
    for name, (notes, total, program) in SOUNDS.items():
        wav = os.path.join(out, name + ".wav")
        write_wav(wav, render(notes, total, program))
        write_midi(os.path.join(out, name + ".mid"), notes, total, program)
        write_mp3(wav, os.path.join(out, name + ".mp3"))
        print("make-sounds: %s (%.2f s) .wav .mid .mp3" % (name, total))


if __name__ == "__main__":
    main()
