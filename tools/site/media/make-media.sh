#!/bin/sh
# Writes the stand-in site's sample videos: short H.264/AAC MP4 clips, one per
# sample page, each with its own test pattern and tone. Needs ffmpeg.
set -eu
cd "$(dirname "$0")"
i=1
for pattern in testsrc2 smptebars rgbtestsrc testsrc smptehdbars yuvtestsrc; do
    ffmpeg -loglevel error -y \
        -f lavfi -i "$pattern=size=320x240:rate=25:duration=3" \
        -f lavfi -i "sine=frequency=$((330 + 110 * i)):duration=3" \
        -c:v libx264 -profile:v baseline -pix_fmt yuv420p -crf 32 -preset veryslow \
        -c:a aac -b:a 32k -ac 1 -movflags +faststart -map_metadata -1 -fflags +bitexact \
        "video$i.mp4"
    i=$((i + 1))
done
