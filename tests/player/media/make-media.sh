#!/bin/sh
# Writes short.mp4: half a second of test pattern and tone in the codecs of
# the site's videos (H.264/AAC), so that the player's stress runs can play
# many clips to their end in little time. Needs ffmpeg.
set -eu
cd "$(dirname "$0")"
ffmpeg -loglevel error -y \
    -f lavfi -i "testsrc2=size=160x120:rate=25:duration=0.4" \
    -f lavfi -i "sine=frequency=440:duration=0.4" \
    -c:v libx264 -profile:v baseline -pix_fmt yuv420p -crf 32 \
    -c:a aac -b:a 32k -ac 1 -movflags +faststart -map_metadata -1 \
    -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
    short.mp4
