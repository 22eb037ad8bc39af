#!/bin/sh
# Writes warm-up.mp4: one black 16x16 H.264 frame and a moment of AAC silence,
# the codecs of the site's videos. QtMediaPlayer::prepare() loads it unseen and
# unheard so that the media framework loads its decoders before the first video
# needs them. Needs ffmpeg.
set -eu
cd "$(dirname "$0")"
ffmpeg -loglevel error -y \
    -f lavfi -i "color=c=black:s=16x16:r=25:d=0.04" \
    -f lavfi -i "anullsrc=r=44100:cl=mono" -t 0.04 \
    -c:v libx264 -profile:v baseline -pix_fmt yuv420p \
    -c:a aac -b:a 16k -movflags +faststart -map_metadata -1 \
    -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
    warm-up.mp4
