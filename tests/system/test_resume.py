"""An installer download cut off midway is taken up where it stopped: the next
baixar_atualizacao of the same address asks only for the rest (Range, with If-Range
naming what the server said of the file), and starts over when the server's answer
shows the file is no longer the one begun. Only the finished file is given its name
and handed to the system's opener. Runs inside tests/harness/in-namespace.
"""

import hashlib
import unittest

from qvharness import Harness, PageError, installer_digest, names, wait_for

SIZE = 3_000_000  # about 3 MiB, cut a third of the way: neither end is a chunk's edge
CUT = SIZE // 3
DATE = "Wed, 17 Dec 2025 10:00:00 GMT"
LATER = "Thu, 18 Dec 2025 08:30:00 GMT"


def download(path, name):
    return (f'return await __QUORVANE__.invoke("baixar_atualizacao", '
            f'{{url: "https://{names.SERVICE}{path}", nome: "{name}"}})')


class ResumeTest(unittest.TestCase):
    def updates_folder(self, h):
        [folder] = h.home.glob(".local/share/*/atualizacoes")
        return folder

    def test_a_cut_download_goes_on_or_starts_over_as_the_server_answers(self):
        cases = [
            # label, the cut answer's settings, the next answer's settings, the size it
            # has, whether the rest is asked for (None: either way), whether only the
            # rest is sent
            ("same ETag", {"etag": '"v1"'}, {"etag": '"v1"'}, SIZE, True, True),
            ("same Last-Modified", {"last_modified": DATE}, {"last_modified": DATE}, SIZE, True, True),
            ("ETag changed", {"etag": '"v1"'}, {"etag": '"v2"'}, SIZE, True, False),
            ("Last-Modified changed", {"last_modified": DATE}, {"last_modified": LATER}, SIZE, True, False),
            # A server that said it serves ranges, and then does not.
            ("Range ignored", {"etag": '"v1"'}, {"etag": '"v1"', "ranges": False}, SIZE, True, False),
            ("ranges never served", {"etag": '"v1"', "ranges": False}, {"etag": '"v1"', "ranges": False},
             SIZE, None, False),
            # The same ETag for a file of another length: a server that cannot be trusted
            # with the bytes kept.
            ("length changed", {"etag": '"v1"'}, {"etag": '"v1"'}, SIZE + 123_457, True, False),
        ]
        with Harness() as h:
            h.start_program()
            # A first start of WebKit on a busy machine can be slow.
            h.wait_report("carregou", timeout=90)
            for number, (label, cut, then, size, asks_rest, rest_only) in enumerate(cases):
                with self.subTest(label):
                    path, name = f"/baixar/caso-{number}.dmg", f"caso-{number}.dmg"
                    opened = len(h.opened())
                    h.service.set_download(path, SIZE, cut_after=CUT, **cut)
                    with self.assertRaises(PageError) as failed:
                        h.run_js(download(path, name), timeout=90)
                    self.assertTrue(failed.exception.args[0].startswith("falhou no meio do download: "),
                                    failed.exception.args[0])
                    self.assertEqual(len(h.opened()), opened)
                    # What was received is kept, but never under a name of its own: nothing
                    # shows beside the installers of the cases before (if still there).
                    folder = self.updates_folder(h)
                    earlier = {f"caso-{n}.dmg" for n in range(number)}
                    self.assertEqual([p.name for p in folder.iterdir() if not p.name.startswith(".")
                                      and p.name not in earlier], [])
                    [first] = h.service.served(path)
                    self.assertEqual((first.status, first.start, first.sent), (200, 0, CUT))

                    h.service.set_download(path, size, **then)
                    saved = h.run_js(download(path, name), timeout=90)
                    self.assertEqual(saved, str(folder / name))
                    with open(saved, "rb") as file:
                        self.assertEqual(hashlib.file_digest(file, "sha256").hexdigest(), installer_digest(size))
                    self.assertEqual(sorted(p.name for p in folder.iterdir()), [name])
                    self.assertEqual(h.wait_opened(opened + 1)[opened:], [[saved]])

                    asked = [{k.lower(): v for k, v in r.headers.items()} for r in h.service.requests(path=path)]
                    if asks_rest is not None:
                        # The first answer's own validator names the bytes kept.
                        validator = cut.get("etag") or cut.get("last_modified")
                        expected = (f"bytes={CUT}-", validator) if asks_rest else (None, None)
                        self.assertEqual((asked[1].get("range"), asked[1].get("if-range")), expected)
                    served = [(s.status, s.start, s.sent) for s in h.service.served(path)]
                    if rest_only:
                        self.assertEqual(served, [(200, 0, CUT), (206, CUT, size - CUT)])
                    else:
                        # Started over: the whole file in one answer, nothing added to
                        # the bytes kept.
                        self.assertEqual(served[-1], (200, 0, size))
            self.assertEqual(h.quit(), 0)


    def test_a_download_the_program_did_not_live_to_finish_goes_on_at_the_next_start(self):
        path, name = "/baixar/interrompido.dmg", "interrompido.dmg"
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou", timeout=90)
            # Slow enough to be caught midway: 64 KiB every 50 ms.
            h.service.set_download(path, SIZE, etag='"v1"', chunk_delay=0.05)
            h.run_js(download(path, name).replace("return await", "") + "; return true")
            data = h.home / ".local/share"
            wait_for(lambda: any(p.stat().st_size >= 5 * 65536 for p in data.glob("*/atualizacoes/.instalador-parcial")),
                     "the first bytes on disk")
            partial = self.updates_folder(h) / ".instalador-parcial"
            h.program.kill()
            h.program.wait()
            kept = partial.stat().st_size
            self.assertLess(kept, SIZE)

            h.service.set_download(path, SIZE, etag='"v1"')
            h.start_program()
            h.wait_report("carregou", timeout=90)
            saved = h.run_js(download(path, name), timeout=90)
            with open(saved, "rb") as file:
                self.assertEqual(hashlib.file_digest(file, "sha256").hexdigest(), installer_digest(SIZE))
            last = {k.lower(): v for k, v in h.service.requests(path=path)[-1].headers.items()}
            self.assertEqual((last.get("range"), last.get("if-range")), (f"bytes={kept}-", '"v1"'))
            self.assertEqual(h.service.served(path)[-1].sent, SIZE - kept)
            # Only the finished file was ever handed to the system.
            self.assertEqual(h.wait_opened(1), [[saved]])
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
