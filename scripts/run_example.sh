#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the example host on a few nodes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install_deps.sh
bash scripts/build.sh native
host="build/native/bin/vixo_example_host"
plugin="build/native/lib/libvixo_rtkernel.so"
test_plugin="build/native/lib/libvixo_test_plugin.so"
# The example host traces each run and saves its text and binary trace files below this root.
export VELMAR_WORK_PATH="$root/build/native/trace_root"
mkdir -p "$VELMAR_WORK_PATH"

echo "== an op type no kernel is registered for: refused on both roads"
"$host" --plugin "$plugin" --op NoSuchOp || true

echo "== the test-only op type: two 1 KiB workspace blocks, three descriptors launched one by one"
"$host" --plugin "$test_plugin" --op VixoTestScripted --test-workspace 1024 --test-tasks 3
echo "   its trace files: one line per step, one binary record per request"
find "$VELMAR_WORK_PATH/vtrace" -name 'schedule_tracer_example_host_*' -newer "$test_plugin" | sort | tail -n 2

echo "== the same node while the trace client collects a simulated device 3's trace events into event files"
"$host" --plugin "$test_plugin" --op VixoTestScripted --trace-device 3

echo "== the same node without a stream: the launch is refused"
"$host" --plugin "$test_plugin" --op VixoTestScripted --no-stream || true

echo "== YUVToRGB: a 640x480 semi-planar YUV picture into packed RGB, one descriptor launched"
"$host" --plugin "$plugin" --op YUVToRGB --input 1x480x640x1:YUV420SP:uint8 --output 1x480x640x3:NHWC:uint8

echo "== YUVToRGB with a five-dimensional input: the descriptor refuses it and the chain of reports ends the task"
"$host" --plugin "$plugin" --op YUVToRGB --input 1x1x480x640x1:YUV420SP:uint8 --output 1x480x640x3:NHWC:uint8 || true

echo "== AdjustBrightness: a delta of 0.25 from a host-data input, added to every pixel"
"$host" --plugin "$plugin" --op AdjustBrightness --input 1x224x224x3:NHWC:uint8 --input 1:ND:float=0.25 --output 1x224x224x3:NHWC:uint8

echo "== AdjustBrightnessV2: every pixel scaled by 1.5"
"$host" --plugin "$plugin" --op AdjustBrightnessV2 --input 1x224x224x3:NHWC:uint8 --input 1:ND:float=1.5 --output 1x224x224x3:NHWC:uint8

echo "== AdjustContrastWithMean: contrast 1.5 around a three-channel mean, layout from the string attribute"
"$host" --plugin "$plugin" --op AdjustContrastWithMean --input 1x224x224x3:NHWC:uint8 --input 3:ND:float=0.5,0.5,0.5 --input 1:ND:float=1.5 --output 1x224x224x3:NHWC:uint8 --attr str:HWC

echo "== NormalizeV2: per-channel means and divisors into a float picture"
"$host" --plugin "$plugin" --op NormalizeV2 --input 1x224x224x3:NHWC:uint8 --input 3:ND:float=123.675,116.28,103.53 --input 3:ND:float=58.395,57.12,57.375 --output 1x224x224x3:NHWC:float

echo "== ImgToTensor: the fixed normalisation (divide by 255) into a float picture"
"$host" --plugin "$plugin" --op ImgToTensor --input 1x224x224x3:NHWC:uint8 --output 1x224x224x3:NHWC:float

echo "== AdjustHue: a hue delta of 0.1"
"$host" --plugin "$plugin" --op AdjustHue --input 1x224x224x3:NHWC:uint8 --input 1:ND:float=0.1 --output 1x224x224x3:NHWC:uint8 --attr str:HWC

echo "== AdjustSaturation: saturation scaled by 1.5"
"$host" --plugin "$plugin" --op AdjustSaturation --input 1x224x224x3:NHWC:uint8 --input 1:ND:float=1.5 --output 1x224x224x3:NHWC:uint8

echo "== AdjustSaturationV2: blended half and half with its grey picture, through two 150528-byte workspace blocks"
"$host" --plugin "$plugin" --op AdjustSaturationV2 --input 1x224x224x3:NHWC:uint8 --input 1:ND:float=0.5 --output 1x224x224x3:NHWC:uint8 --attr str:HWC

echo "== GaussianBlur: a 5x5 kernel with sigmas 1.5, reflected borders"
"$host" --plugin "$plugin" --op GaussianBlur --input 1x224x224x3:NHWC:uint8 --output 1x224x224x3:NHWC:uint8 --attr ints:5,5 --attr floats:1.5,1.5 --attr str:reflect

echo "== RgbToGrayscale into three channels: two 150528-byte workspace blocks, the first one used"
"$host" --plugin "$plugin" --op RgbToGrayscale --input 1x224x224x3:NHWC:uint8 --output 1x224x224x3:NHWC:uint8 --attr str:HWC --attr int:3

echo "== RgbToGrayscale into one channel: no workspace, the destination becomes a one-byte grey picture"
"$host" --plugin "$plugin" --op RgbToGrayscale --input 1x224x224x3:NHWC:uint8 --output 1x224x224x1:NHWC:uint8 --attr str:HWC --attr int:1

echo "== Crop: a 448x224 rectangle at row 100, column 200 of a 640x480 picture, unscaled"
"$host" --plugin "$plugin" --op Crop --input 1x480x640x3:NHWC:uint8 --input 1x224x448x3:NHWC:uint8 --output 1x224x448x3:NHWC:uint8 --attr int:2 --attr ints:100,200

echo "== CropAndResize: a normalised box [0.5, 0.25, 0.75, 0.75] of a 1920x1080 picture resized to 448x224"
"$host" --plugin "$plugin" --op CropAndResize --input 1x1080x1920x3:NHWC:uint8 --input 1x4:ND:float=0.5,0.25,0.75,0.75 --input 1:ND:int32=0 --input 1x2:ND:int32=224,448 --output 1x224x448x3:NHWC:uint8 --attr float:0 --attr str:bilinear

echo "== CropAndResizeV2: two quarter boxes, each into an output of its own size, nearest neighbour"
"$host" --plugin "$plugin" --op CropAndResizeV2 --input 1x1080x1920x3:NHWC:uint8 --input 2x4:ND:float=0,0,0.5,0.5,0.5,0.5,1,1 --input 2:ND:int32=0,0 --input 2x2:ND:int32=224,224,112,112 --output 1x224x224x3:NHWC:uint8 --output 1x112x112x3:NHWC:uint8 --attr float:0 --attr str:nearest

echo "== ImgCrop: the pixel box [10, 20, 110, 220] of a 640x480 picture"
"$host" --plugin "$plugin" --op ImgCrop --input 1x480x640x3:NHWC:uint8 --input 4:ND:int32=10,20,110,220 --input 1:ND:int32=0 --output 1x200x100x3:NHWC:uint8 --attr str:HWC

echo "== Resize: 640x480 to 320x240, bicubic from string attribute 4"
"$host" --plugin "$plugin" --op Resize --input 1x480x640x3:NHWC:uint8 --output 1x240x320x3:NHWC:uint8 --attr none: --attr none: --attr none: --attr none: --attr str:cubic

echo "== ResizeV2: 640x480 to 320x240, nearest neighbour from string attribute 0"
"$host" --plugin "$plugin" --op ResizeV2 --input 1x480x640x3:NHWC:uint8 --output 1x240x320x3:NHWC:uint8 --attr str:nearest

echo "== ResizeBicubic: 640x480 doubled"
"$host" --plugin "$plugin" --op ResizeBicubic --input 1x480x640x3:NHWC:uint8 --output 1x960x1280x3:NHWC:uint8

echo "== ResizeBilinearV2: into a 7680-pixel-wide picture, through the split executor"
"$host" --plugin "$plugin" --op ResizeBilinearV2 --input 1x1080x1920x3:NHWC:uint8 --output 1x2160x7680x3:NHWC:uint8

echo "== ResizeNearestNeighborV2: a planar picture halved"
"$host" --plugin "$plugin" --op ResizeNearestNeighborV2 --input 1x3x480x640:NCHW:uint8 --output 1x3x240x320:NCHW:uint8

echo "== PadV3D: borders of 1 and 2 rows, 3 and 4 columns, filled with 7"
"$host" --plugin "$plugin" --op PadV3D --input 1x224x224x3:NHWC:uint8 --output 1x227x231x3:NHWC:uint8 --attr "pairs:0,0;1,2;3,4;0,0" --attr int:7 --attr str:constant

echo "== ReverseV2: a picture mirrored along its width (axis 2 of NHWC)"
"$host" --plugin "$plugin" --op ReverseV2 --input 1x480x640x3:NHWC:uint8 --input 1:ND:int32=2 --output 1x480x640x3:NHWC:uint8

echo "== Rotate: a quarter turn about the centre (320, 240), constant border"
"$host" --plugin "$plugin" --op Rotate --input 1x480x640x3:NHWC:uint8 --output 1x480x640x3:NHWC:uint8 --attr float:90 --attr ints:320,240 --attr bool:0 --attr str:bilinear --attr str:constant --attr float:0

echo "== WarpAffineV2: a shift by (10, 20) into a 320x240 output, border filled with 2.5"
"$host" --plugin "$plugin" --op WarpAffineV2 --input 1x480x640x3:NHWC:uint8 --input 2x3:ND:float=1,0,10,0,1,20 --output 1x240x320x3:NHWC:uint8 --attr str:nearest --attr str:constant --attr float:2.5

echo "== WarpPerspective: a remap table of 8 bytes per output pixel in the workspace, then the remap"
"$host" --plugin "$plugin" --op WarpPerspective --input 1x480x640x3:NHWC:uint8 --input 3x3:ND:double=1,0,3,0,1,5,0,0,1 --output 1x240x320x3:NHWC:uint8 --attr none: --attr none: --attr str:bilinear --attr str:BORDER_REPLICATE --attr none: --attr str:HWC

echo "== DecodeJpeg: a 96x64 4:2:0 JPEG decoded into workspace block 0, cropped from the top left into a 96x64 picture; three descriptors launched in one call"
"$host" --plugin "$plugin" --op DecodeJpeg --jpeg examples/data/decode_96x64_420.jpg --output 1x64x96x3:NHWC:uint8 --attr none: --attr none: --attr none: --attr none: --attr none: --attr none: --attr str:HWC

echo "== DecodeAndCropJpeg: the workspace sized from the JPEG header, a 48x32 window at row 8, column 16"
"$host" --plugin "$plugin" --op DecodeAndCropJpeg --jpeg examples/data/decode_96x64_420.jpg --input 4:ND:uint32=8,16,32,48 --output 1x32x48x3:NHWC:uint8 --attr none: --attr none: --attr none: --attr none: --attr none: --attr none: --attr str:HWC
