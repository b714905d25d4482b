// icon: shrinks a still of a show to fit a square icon, centred on a transparent ground:
// icon STILL.png SIZE ICON.png
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    int size = argc == 4 ? atoi(argv[2]) : 0;
    if (size < 1 || size > 1024) {
        fprintf(stderr, "usage: icon STILL.png SIZE ICON.png (SIZE 1 to 1024)\n");
        return 2;
    }
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, argv[1])) {
        fprintf(stderr, "icon: cannot read %s: %s\n", argv[1], in.message);
        return 1;
    }
    in.format = PNG_FORMAT_RGB;
    std::vector<png_byte> src(PNG_IMAGE_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, src.data(), 0, nullptr)) {
        fprintf(stderr, "icon: cannot read %s: %s\n", argv[1], in.message);
        return 1;
    }
    int sw = int(in.width), sh = int(in.height);

    // the still keeps its shape: its longer side fills the icon
    int w = sw >= sh ? size : std::max(1, sw * size / sh);
    int h = sw >= sh ? std::max(1, sh * size / sw) : size;
    int ox = (size - w) / 2, oy = (size - h) / 2;
    std::vector<png_byte> out(size_t(size) * size * 4, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // each icon pixel is the mean of the still's pixels it covers
            int x0 = x * sw / w, x1 = std::max(x0 + 1, (x + 1) * sw / w);
            int y0 = y * sh / h, y1 = std::max(y0 + 1, (y + 1) * sh / h);
            unsigned sum[3] = {0, 0, 0}, n = unsigned((x1 - x0) * (y1 - y0));
            for (int v = y0; v < y1; v++)
                for (int u = x0; u < x1; u++)
                    for (int c = 0; c < 3; c++)
                        sum[c] += src[(size_t(v) * sw + u) * 3 + c];
            png_byte *p = &out[(size_t(oy + y) * size + ox + x) * 4];
            for (int c = 0; c < 3; c++)
                p[c] = png_byte(sum[c] / n);
            p[3] = 255;
        }

    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    im.width = png_uint_32(size);
    im.height = png_uint_32(size);
    im.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&im, argv[3], 0, out.data(), 0, nullptr)) {
        fprintf(stderr, "icon: cannot write %s: %s\n", argv[3], im.message);
        return 1;
    }
    return 0;
}
