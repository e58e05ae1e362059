"""What the engine does for the panel without the program's help, proven in the real
window: script dialogs with the user's answer, the file chooser, the print dialog.
Runs inside tests/harness/in-namespace."""

import time
import unittest

from qvharness import TITLE, Harness


class DialogTest(unittest.TestCase):
    def wait_dialog_text(self, h, text):
        return h.wait_accessible(lambda n: text in n["name"] or text in n["text"], repr(text))

    def answer_later(self, h, code):
        """Runs `code` (a dialog call) after this call returns, keeping its answer."""
        h.run_js(f"window.resposta = undefined; setTimeout(() => {{ window.resposta = {code}; }}, 200)")

    def test_alert_confirm_and_prompt_show_and_return_the_answer(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            self.answer_later(h, "alert('Pedido salvo')")
            self.wait_dialog_text(h, "Pedido salvo")
            h.x("xdotool", "key", "Return")
            self.assertIsNone(h.run_js("return window.resposta ?? null"))
            cases = [
                ("confirm('Excluir o cliente?')", "Excluir o cliente?", ["Return"], True),
                ("confirm('Excluir o produto?')", "Excluir o produto?", ["Escape"], False),
                ("prompt('Quantidade?', '1')", "Quantidade?", ["ctrl+a", "3", "Return"], "3"),
                ("prompt('Observacao?')", "Observacao?", ["Escape"], None),
            ]
            for code, text, keys, answer in cases:
                with self.subTest(code):
                    self.answer_later(h, code)
                    self.wait_dialog_text(h, text)
                    time.sleep(0.3)
                    h.x("xdotool", "key", *keys)
                    self.assertEqual(h.run_js("return window.resposta"), answer)
            self.assertEqual(h.quit(), 0)

    def windows(self, h):
        found = h.x("xdotool", "search", "--onlyvisible", "--name", ".")
        return set(found.split())

    def test_a_file_field_and_window_print_open_the_systems_dialogs(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            main = str(h.window())
            h.run_js("""const i = document.createElement("input"); i.type = "file"; i.id = "arquivo";
                        i.style = "position:fixed;top:200px;left:200px;width:300px;height:60px";
                        document.body.appendChild(i);
                        const b = document.createElement("button"); b.id = "imprimir"; b.textContent = "imprimir";
                        b.style = "position:fixed;top:300px;left:200px;width:300px;height:60px";
                        b.onclick = () => setTimeout(() => window.print(), 0); document.body.appendChild(b);""")
            for element in ("#arquivo", "#imprimir"):
                with self.subTest(element):
                    before = self.windows(h)
                    h.click_element(element)
                    # GTK loads its print back-ends the first time: slow on a busy machine.
                    deadline = time.monotonic() + 60
                    new = set()
                    while not new and time.monotonic() < deadline:
                        new = self.windows(h) - before
                        time.sleep(0.3)
                    self.assertTrue(new, f"no dialog after clicking {element}")
                    dialog = sorted(new)[0]
                    self.assertNotEqual(dialog, main)
                    h.x("xdotool", "windowfocus", "--sync", dialog, "key", "Escape")
                    deadline = time.monotonic() + 15
                    while self.windows(h) - before and time.monotonic() < deadline:
                        time.sleep(0.3)
                    self.assertFalse(self.windows(h) - before, "the dialog did not close")
            self.assertEqual(h.run_js("return document.getElementById('arquivo').files.length"), 0)
            self.assertEqual(h.x("xdotool", "getwindowname", main).strip().split(" ")[0:2], TITLE.split())
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
