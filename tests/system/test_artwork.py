"""The committed artwork: the splash page's two images, the default window icon and
the packaging icons have the formats and sizes the program and the packaging step
read, and they are what tools/artwork/make-artwork.sh renders from the SVG sources.

Standard library only: PNG, ICO and ICNS are read here by hand.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib
from pathlib import Path

SOURCE = Path(os.environ.get("QV_SOURCE_DIR", Path(__file__).resolve().parents[2]))

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
RGB, RGBA = 2, 6
BRAND_BLUE = (0x1F, 0x5F, 0xBF)


def png_chunks(data):
    """(type, body) of every chunk, after checking the signature and each CRC."""
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("not a PNG")
    chunks, at = [], 8
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        (crc,) = struct.unpack(">I", data[at + 8 + size:at + 12 + size])
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"bad CRC in {kind!r}")
        chunks.append((kind.decode("ascii"), body))
        at += size + 12
    if not chunks or chunks[0][0] != "IHDR" or chunks[-1][0] != "IEND":
        raise ValueError("IHDR must come first and IEND last")
    return chunks


class Png:
    def __init__(self, path):
        self.chunks = png_chunks(path.read_bytes())
        (self.width, self.height, self.depth, self.colour_type,
         _, _, self.interlace) = struct.unpack(">IIBBBBB", self.chunks[0][1])

    def kinds(self):
        return [kind for kind, _ in self.chunks]

    def pixels(self):
        """Rows of samples, filters undone (8-bit, non-interlaced RGB or RGBA only)."""
        assert self.depth == 8 and self.interlace == 0
        step = {RGB: 3, RGBA: 4}[self.colour_type]
        stride = self.width * step
        raw = zlib.decompress(b"".join(body for kind, body in self.chunks if kind == "IDAT"))
        rows, prior = [], bytearray(stride)
        for y in range(self.height):
            at = y * (stride + 1)
            kind, row = raw[at], bytearray(raw[at + 1:at + 1 + stride])
            for i in range(stride):
                a = row[i - step] if i >= step else 0
                b = prior[i]
                c = prior[i - step] if i >= step else 0
                if kind == 1:
                    row[i] = (row[i] + a) & 255
                elif kind == 2:
                    row[i] = (row[i] + b) & 255
                elif kind == 3:
                    row[i] = (row[i] + (a + b) // 2) & 255
                elif kind == 4:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            rows.append(bytes(row))
            prior = row
        return rows


class SplashImages(unittest.TestCase):
    def test_icon_and_wordmark_headers(self):
        cases = [
            # path, width, height, colour type
            ("web/img/icone.png", 512, 512, RGB),
            ("web/img/marca.png", 1200, 143, RGBA),
        ]
        for path, width, height, colour_type in cases:
            with self.subTest(path=path):
                png = Png(SOURCE / path)
                self.assertEqual((png.width, png.height), (width, height))
                self.assertEqual(png.depth, 8)
                self.assertEqual(png.colour_type, colour_type)
                self.assertEqual(png.interlace, 0)

    def test_icon_has_no_transparency_at_all(self):
        # An RGB PNG can still make one colour transparent through tRNS.
        png = Png(SOURCE / "web/img/icone.png")
        self.assertNotIn("tRNS", png.kinds())
        # The page rounds the corners itself, so the blue reaches the very corner.
        rows = png.pixels()
        for x, y in [(0, 0), (511, 0), (0, 511), (511, 511)]:
            self.assertEqual(tuple(rows[y][3 * x:3 * x + 3]), BRAND_BLUE, (x, y))

    def test_wordmark_embeds_an_rgb_colour_profile(self):
        png = Png(SOURCE / "web/img/marca.png")
        profiles = [body for kind, body in png.chunks if kind == "iCCP"]
        self.assertEqual(len(profiles), 1)
        self.assertLess(png.kinds().index("iCCP"), png.kinds().index("IDAT"))
        name, rest = profiles[0].split(b"\0", 1)
        self.assertTrue(1 <= len(name) <= 79)
        self.assertEqual(rest[0], 0, "compression method")
        profile = zlib.decompress(rest[1:])
        (declared_size,) = struct.unpack(">I", profile[:4])
        self.assertEqual(declared_size, len(profile))
        self.assertEqual(profile[36:40], b"acsp")
        self.assertEqual(profile[16:20], b"RGB ")

    def test_wordmark_is_white_on_transparent(self):
        # Shown on the blue page: any coloured or opaque background would show.
        rows = Png(SOURCE / "web/img/marca.png").pixels()
        seen = coloured = 0
        for row in rows:
            for i in range(0, len(row), 4):
                if row[i + 3]:
                    seen += 1
                    if row[i:i + 3] != b"\xff\xff\xff":
                        coloured += 1
        self.assertEqual(coloured, 0)
        self.assertTrue(0 < seen < len(rows) * len(rows[0]) // 4 // 2, seen)


class WindowAndPackagingIcons(unittest.TestCase):
    def test_packaging_pngs(self):
        for path, size in [("icons/32x32.png", 32), ("icons/128x128.png", 128),
                           ("icons/128x128@2x.png", 256)]:
            with self.subTest(path=path):
                png = Png(SOURCE / path)
                self.assertEqual((png.width, png.height, png.depth, png.colour_type),
                                 (size, size, 8, RGBA))

    def test_window_icon_is_the_32px_icon_as_raw_rgba_top_to_bottom(self):
        raw = (SOURCE / "icons/window-icon.rgba").read_bytes()
        self.assertEqual(len(raw), 32 * 32 * 4)
        # Same picture as the 32px packaging icon, row for row: a flipped or
        # BGRA-ordered dump differs from it.
        self.assertEqual(raw, b"".join(Png(SOURCE / "icons/32x32.png").pixels()))
        # The corners of the rounded square are clear, its middle is opaque.
        self.assertEqual(raw[3], 0)
        self.assertEqual(raw[(16 * 32 + 2) * 4 + 3], 255)

    def test_ico_holds_every_size(self):
        data = (SOURCE / "icons/icon.ico").read_bytes()
        reserved, kind, count = struct.unpack("<HHH", data[:6])
        self.assertEqual((reserved, kind), (0, 1))
        sizes = []
        for n in range(count):
            width, height, _, _, _, _, size, offset = struct.unpack(
                "<BBBBHHII", data[6 + 16 * n:22 + 16 * n])
            self.assertEqual(width, height)
            self.assertLessEqual(offset + size, len(data))
            sizes.append(width or 256)  # 0 stands for 256
        self.assertEqual(sorted(sizes), [16, 24, 32, 48, 64, 256])

    def test_icns_elements_fill_the_file(self):
        data = (SOURCE / "icons/icon.icns").read_bytes()
        magic, total = struct.unpack(">4sI", data[:8])
        self.assertEqual(magic, b"icns")
        self.assertEqual(total, len(data))
        kinds, at = [], 8
        while at < len(data):
            kind, size = struct.unpack(">4sI", data[at:at + 8])
            self.assertGreater(size, 8)
            kinds.append(kind)
            at += size
        self.assertEqual(at, len(data))
        # 16, 32, 128 px with their masks, and the large PNG-based sizes.
        for kind in [b"is32", b"s8mk", b"il32", b"l8mk", b"it32", b"t8mk", b"ic08", b"ic09"]:
            self.assertIn(kind, kinds)


TOOLS = ("rsvg-convert", "convert", "png2icns")
SRGB = Path("/usr/share/color/icc/colord/sRGB.icc")


@unittest.skipUnless(all(shutil.which(t) for t in TOOLS) and SRGB.exists(),
                     "the artwork tools are not installed")
class CommittedArtworkMatchesSources(unittest.TestCase):
    def test_fresh_render_is_byte_identical(self):
        # Catches an SVG edited without rerunning the script, and any date or
        # other varying bytes creeping into the output.
        outputs = ["web/img/icone.png", "web/img/marca.png", "icons/window-icon.rgba",
                   "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                   "icons/icon.icns", "icons/icon.ico"]
        with tempfile.TemporaryDirectory() as out:
            subprocess.run(["bash", str(SOURCE / "tools/artwork/make-artwork.sh"), out],
                           check=True, capture_output=True, timeout=300)
            for path in outputs:
                with self.subTest(path=path):
                    self.assertEqual((Path(out) / path).read_bytes(),
                                     (SOURCE / path).read_bytes())


if __name__ == "__main__":
    unittest.main()
