"""Pictures of the screen, read pixel by pixel: the 8-bit binary PPM files that
ImageMagick's `import -depth 8 FILE.ppm` writes (standard library only).

    picture = Picture.read(path)             # or Harness.picture(path)
    picture.width, picture.height, picture.at(x, y)   # -> (r, g, b)
    page = picture.crop(left, top, width, height)     # a part, sharing the pixels
"""

from pathlib import Path


class Picture:
    """An RGB picture, or a rectangle of one: coordinates are the rectangle's own."""

    def __init__(self, rgb, stride, left, top, width, height):
        self.rgb, self.stride, self.left, self.top = rgb, stride, left, top
        self.width, self.height = width, height

    @classmethod
    def read(cls, path):
        """Reads a binary PPM (P6) with a maximum of 255."""
        data = Path(path).read_bytes()
        # Magic, width, height and maximum, separated by white space; one more white
        # space character, then the RGB bytes.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while end < len(data) and not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError(f"{path}: not an 8-bit binary PPM ({fields})")
        width, height = int(fields[1]), int(fields[2])
        rgb = data[at + 1:]
        if len(rgb) < width * height * 3:
            raise ValueError(f"{path}: {len(rgb)} bytes of pixels for {width}x{height}")
        return cls(rgb, width, 0, 0, width, height)

    def crop(self, left, top, width, height):
        return Picture(self.rgb, self.stride, self.left + left, self.top + top, width, height)

    def at(self, x, y):
        i = ((self.top + y) * self.stride + self.left + x) * 3
        return tuple(self.rgb[i:i + 3])

    def band(self, top, bottom):
        """The rows [top, bottom), left to right, as RGB triples."""
        return [self.at(x, y) for y in range(top, bottom) for x in range(self.width)]
