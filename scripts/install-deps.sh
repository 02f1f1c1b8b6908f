#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian 12 package the project needs to build, run and test.
# Quick when everything is present: dpkg is asked first, apt only for what is missing.
set -euo pipefail

PACKAGES=(
  # build
  cmake g++ make pkg-config qt6-base-dev libgtest-dev libbenchmark-dev
  # the window manager's word on the windows' frames (core/WindowFrame)
  libxcb1-dev
  # headless runs and tests
  xvfb xauth
  # a window manager on that server, for the window placement test
  openbox
  # faces: UI text (IPA), and the 16-dot stop-name glyphs: the Shinonome
  # bitmap fonts only to build (tools/mkdot16 makes the table the programs carry)
  fonts-ipafont-gothic fonts-ipafont-mincho xfonts-shinonome libfreetype-dev
  # fontconfig read on a second thread at start-up (core/StartupPreload)
  libfontconfig-dev
  # sound channels and MIDI
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-alsa timgm6mb-soundfont
  # fuzzing the file readers (make fuzz): clang and its libFuzzer runtime
  clang-14 libclang-rt-14-dev
  # scripts/make-sounds.py encodes the sample MP3s with gst-launch-1.0
  gstreamer1.0-tools
  # spoken announcements
  libespeak-ng-dev libmecab-dev mecab-ipadic-utf8
  # hy3tool gtfs reads the published zip of a GTFS-JP feed
  libzip-dev
  # the remote control: its HTTP and WebSocket server, and the QR code of its address
  qt6-httpserver-dev qt6-websockets-dev libqrencode-dev
  # the remote control's pages are tested in a headless browser (skipped without it)
  chromium
  # real place and station names with readings (SKK-JISYO.geo, .station) and
  # the readings of single kanji (KANJIDIC), read by the announcements
  skkdic-extra kanjidic
  # Qt's own dialogs and buttons in Japanese (qtbase_ja, loaded at start-up)
  qt6-translations-l10n
  # --render and --sheet write WebP through Qt's image format plugins
  qt6-image-formats-plugins
  # make deb: CPack's DEB generator finds the library dependencies with
  # dpkg-shlibdeps and tells executables by file; the install test checks the
  # menu entry with desktop-file-validate, the software centre's entry with
  # appstreamcli and the manual pages with man (which lintian brings); the
  # package test judges the .deb with lintian
  dpkg-dev file desktop-file-utils appstream lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
