"""Files the panel hands over (exports, attachments, files the page makes itself) land
in the user's downloads folder, never over another file and never half-written under
their name, with a notice to open them. Runs inside tests/harness/in-namespace."""

import os
import time
import unittest

from qvharness import Harness, installer_bytes, names

CSV = "data;valor\n2026-12-01;10,50\n2026-12-02;7,25\n"
ATTACHMENT = {"Content-Disposition": 'attachment; filename="relatorio.csv"'}


class DownloadTest(unittest.TestCase):
    def session(self):
        h = Harness()
        self.addCleanup(h.close)
        h.__enter__()
        h.service.set_response(names.SERVICE, "/exportar", CSV, content_type="text/csv", headers=ATTACHMENT)
        h.start_program()
        h.wait_report("carregou")
        return h

    def notice(self, h, text):
        return h.wait_accessible(lambda n: n["role"] == "label" and text in (n["name"] + n["text"]), repr(text))

    def test_an_export_twice_keeps_both_and_the_notice_opens_it(self):
        h = self.session()
        # The user has a file of that name already: it stays as it is.
        (h.home / "Downloads").mkdir()
        (h.home / "Downloads" / "relatorio.csv").write_text("meu\n")
        h.run_js("location.href = '/exportar'")
        h.wait_downloads(["relatorio (1).csv", "relatorio.csv"])
        self.notice(h, "relatorio (1).csv baixado")
        h.run_js("location.href = '/exportar'")
        h.wait_downloads(["relatorio (1).csv", "relatorio (2).csv", "relatorio.csv"])
        self.notice(h, "relatorio (2).csv baixado")
        self.assertEqual((h.home / "Downloads" / "relatorio.csv").read_text(), "meu\n")
        for name in ("relatorio (1).csv", "relatorio (2).csv"):
            self.assertEqual((h.home / "Downloads" / name).read_text(), CSV)
        # The page is still there and still works.
        self.assertEqual(h.run_js("return location.pathname"), "/app/administrador/")

        h.press("Abrir")
        self.assertEqual(h.wait_opened(1), [[str(h.home / "Downloads" / "relatorio (2).csv")]])
        h.run_js("location.href = '/exportar'")
        self.notice(h, "relatorio (3).csv baixado")
        # No file manager answers on this bus: the folder is opened instead.
        h.press("Mostrar na pasta")
        self.assertEqual(h.wait_opened(2)[-1], [str(h.home / "Downloads")])
        self.assertEqual(h.quit(), 0)

    def test_files_the_page_makes_itself_are_saved_by_their_name(self):
        h = self.session()
        h.run_js("""const a = document.createElement("a");
                    a.href = URL.createObjectURL(new Blob(["a;b\\n1;2\\n"], { type: "text/csv" }));
                    a.download = "vendas de dezembro.csv"; document.body.appendChild(a); a.click();""")
        h.wait_downloads(["vendas de dezembro.csv"])
        self.assertEqual((h.home / "Downloads" / "vendas de dezembro.csv").read_text(), "a;b\n1;2\n")
        h.run_js("""const a = document.createElement("a");
                    a.href = "data:text/plain;charset=utf-8,ol%C3%A1"; a.download = "../../.nota.txt";
                    document.body.appendChild(a); a.click();""")
        # Neither outside the folder nor hidden in it.
        h.wait_downloads(["nota.txt", "vendas de dezembro.csv"])
        self.assertEqual((h.home / "Downloads" / "nota.txt").read_text(), "olá")
        self.assertEqual(h.quit(), 0)

    def test_a_file_is_under_its_partial_name_until_it_is_complete_and_a_cut_one_is_gone(self):
        h = self.session()
        size = 8 * 64 * 1024
        sheet = {"Content-Disposition": 'attachment; filename="planilha.xlsx"'}
        h.service.set_download("/lento/planilha.xlsx", size, chunk_delay=0.4, headers=sheet)
        h.service.set_download("/cortado/planilha.xlsx", size, cut_after=3 * 64 * 1024, headers=sheet)
        h.run_js("location.href = '/lento/planilha.xlsx'")
        deadline = time.monotonic() + 30
        while not any(name.startswith("planilha.xlsx.baixando") for name in h.downloads()):
            self.assertLess(time.monotonic(), deadline, h.downloads())
            time.sleep(0.1)
        self.assertNotIn("planilha.xlsx", h.downloads())
        h.wait_downloads(["planilha.xlsx"])
        self.assertEqual((h.home / "Downloads" / "planilha.xlsx").read_bytes(), installer_bytes(size))
        h.run_js("location.href = '/cortado/planilha.xlsx'")
        self.notice(h, "Não consegui baixar")
        self.assertEqual(h.downloads(), ["planilha.xlsx"])
        self.assertEqual(h.quit(), 0)

    def test_a_file_cut_by_the_end_of_the_program_is_gone_at_once_or_at_the_next_start(self):
        h = self.session()
        size = 16 * 64 * 1024
        sheet = {"Content-Disposition": 'attachment; filename="planilha.xlsx"'}
        h.service.set_download("/lento/planilha.xlsx", size, chunk_delay=0.5, headers=sheet)
        (h.home / "Downloads").mkdir()
        (h.home / "Downloads" / "meu.baixando.txt").write_text("meu\n")

        def start_download():
            h.run_js("location.href = '/lento/planilha.xlsx'")
            deadline = time.monotonic() + 30
            while "planilha.xlsx.baixando" not in h.downloads():
                self.assertLess(time.monotonic(), deadline, h.downloads())
                time.sleep(0.1)

        # Quitting in the middle leaves nothing half-written.
        start_download()
        self.assertEqual(h.quit(), 0)
        self.assertEqual(h.downloads(), ["meu.baixando.txt"])
        # A run that dies in the middle (the engine's own processes with it: a power
        # cut, the system killing it for memory) leaves its partial file; the next start
        # removes it.
        an_hour_ago = time.time() - 3600
        # The engine writes beside the name it was given and renames at the end.
        for name in ("planilha.xlsx.baixando", "planilha.xlsx.baixando.wkdownload"):
            partial = h.home / "Downloads" / name
            partial.write_bytes(installer_bytes(3 * 64 * 1024))
            os.utime(partial, (an_hour_ago, an_hour_ago))
        h.start_program()
        h.wait_report("carregou")
        deadline = time.monotonic() + 20
        while h.downloads() != ["meu.baixando.txt"]:
            self.assertLess(time.monotonic(), deadline, h.downloads())
            time.sleep(0.2)
        self.assertEqual(h.quit(), 0)

    def test_a_frame_of_another_site_cannot_start_one(self):
        h = self.session()
        h.service.set_response(names.FORA, "/arquivo.csv", CSV, content_type="text/csv", headers=ATTACHMENT)
        h.service.set_driver_page(names.FORA, "/quadro")
        h.run_js(f"""const f = document.createElement("iframe"); f.src = "https://{names.FORA}/quadro";
                     document.body.appendChild(f);""")
        frame = h.wait_report("carregou", href=f"https://{names.FORA}/quadro")
        # Its own file, then its site's export (a navigation of the frame).
        h.run_js("""const a = document.createElement("a"); a.download = "x.csv";
                    a.href = URL.createObjectURL(new Blob(["x"])); document.body.appendChild(a); a.click();
                    setTimeout(() => { location.href = "/arquivo.csv"; }, 500);""", page=frame["pagina"])
        time.sleep(3)
        self.assertEqual(h.downloads(), [])
        # The page's own export still works.
        h.run_js("location.href = '/exportar'")
        h.wait_downloads(["relatorio.csv"])
        self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
