#!/bin/sh
# Renders enlarged previews of the artwork for a visual check (needs ImageMagick).
#   tools/artwork/preview.sh [ASSETS_DIR] [OUT_DIR]
# The title-bar strip is shown over a blue, a grey and a light skin, the button
# faces over the message-box grey, both nearest-neighbour scaled 4x; the icon
# sizes are shown side by side at 1x and 4x, and a title bar is laid out the
# way the host places its buttons.
set -e
ASSETS=${1:-$(dirname "$0")/../../assets}
OUT=${2:-/tmp/vellbrook-preview}
mkdir -p "$OUT"
for bg in '#2B5797' '#808080' '#B8C4D0'; do
  name=$(echo "$bg" | tr -d '#')
  convert -size 729x20 "xc:$bg" "$ASSETS/system-buttons.png" -composite "$OUT/strip-$name.png"
done
for part in 0 1; do
  x=$((part * 365))
  convert "$OUT/strip-2B5797.png" "$OUT/strip-808080.png" "$OUT/strip-B8C4D0.png" \
    -crop 365x20+$x+0 +repage -append -filter point -resize 400% "$OUT/buttons-$part.png"
done
convert -size 41x28 'xc:#CCCCCC' "$ASSETS/glow.png" -composite \
  \( -size 41x28 'xc:#A8A8A8' "$ASSETS/glow.png" -composite \) +append \
  -filter point -resize 800% "$OUT/glow.png"
# The faces stretched the way the message box draws its 70 x 26 buttons.
for i in 0 1 2; do
  x=$((i * 14))
  convert "$ASSETS/glow.png" -crop 13x28+$x+0 +repage "$OUT/cell-$i.png"
  convert "$OUT/cell-$i.png" \
    \( -clone 0 -crop 5x5+0+0 \) \( -clone 0 -crop 3x5+5+0 -resize '60x5!' \) \( -clone 0 -crop 5x5+8+0 \) \
    -delete 0 +append "$OUT/row-top-$i.png"
  convert "$OUT/cell-$i.png" \
    \( -clone 0 -crop 5x15+0+5 -resize '5x13!' \) \( -clone 0 -crop 3x15+5+5 -resize '60x13!' \) \( -clone 0 -crop 5x15+8+5 -resize '5x13!' \) \
    -delete 0 +append "$OUT/row-mid-$i.png"
  convert "$OUT/cell-$i.png" \
    \( -clone 0 -crop 5x8+0+20 \) \( -clone 0 -crop 3x8+5+20 -resize '60x8!' \) \( -clone 0 -crop 5x8+8+20 \) \
    -delete 0 +append "$OUT/row-bot-$i.png"
  convert "$OUT/row-top-$i.png" "$OUT/row-mid-$i.png" "$OUT/row-bot-$i.png" -append "$OUT/face-$i.png"
done
convert -size 240x30 'xc:#A8A8A8' \
  "$OUT/face-0.png" -geometry +2+2 -composite "$OUT/face-1.png" -geometry +82+2 -composite \
  "$OUT/face-2.png" -geometry +162+2 -composite -filter point -resize 400% "$OUT/faces.png"
i=0
for s in 16 24 32 48 256; do
  convert "$ASSETS/vellbrook.ico[$i]" "$OUT/icon-$s.png"
  i=$((i + 1))
done
convert -size 400x270 'xc:#808080' \
  "$OUT/icon-16.png" -geometry +4+4 -composite "$OUT/icon-24.png" -geometry +24+4 -composite \
  "$OUT/icon-32.png" -geometry +52+4 -composite "$OUT/icon-48.png" -geometry +88+4 -composite \
  "$OUT/icon-256.png" -geometry +140+4 -composite "$OUT/icons-1x.png"
convert "$OUT/icon-16.png" "$OUT/icon-24.png" "$OUT/icon-32.png" "$OUT/icon-48.png" -background '#808080' \
  -gravity north +append +repage -flatten -filter point -resize 400% "$OUT/icons-4x.png"
# A title bar as the host lays it out: close, maximise, minimise, skin and
# settings from the right at y = 7, each showing sprite rows 2 to 20.
W=300
for state in 0 1 2; do
  args=""
  x=$((W - 45)); sx=$((0 + state * 40)); args="$args ( $ASSETS/system-buttons.png -crop 39x19+$sx+2 +repage ) -geometry +$x+7 -composite"
  i=0
  for base in 120 294 468 642; do
    x=$((W - 45 - 28 * (i + 1))); sx=$((base + state * 29))
    args="$args ( $ASSETS/system-buttons.png -crop 28x19+$sx+2 +repage ) -geometry +$x+7 -composite"
    i=$((i + 1))
  done
  convert -size ${W}x34 'xc:#808080' -fill none -stroke '#FFFFFF66' -draw "roundrectangle 7,7 $((W-8)),40 3,3" -stroke none \
    "$OUT/icon-16.png" -geometry +11+11 -composite \
    -fill white -pointsize 12 -annotate +30+23 'VellbrookV2.3' $args "$OUT/bar-$state.png"
done
convert "$OUT/bar-0.png" "$OUT/bar-1.png" "$OUT/bar-2.png" -append -filter point -resize 300% "$OUT/titlebar.png"
echo "previews in $OUT"
