"""Which pages may call the program's commands, and how calls are answered. Runs
inside tests/harness/in-namespace."""

import base64
import json
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
from qvharness import VERSION, Harness, PageError, names  # noqa: E402

CALL_VERSION = "return await __QUORVANE__.invoke('versao_do_app', {})"

# An lp that takes its time, then reads the job and records that it ran.
SLOW_LP = """#!/usr/bin/python3
import sys, time
time.sleep(2)
data = sys.stdin.buffer.read()
with open({log!r}, "a") as log:
    log.write(f"{{len(data)}}\\n")
"""


def refusal(command):
    return f"comando {command} nao permitido nesta pagina"


class BridgeTest(unittest.TestCase):
    def test_only_the_service_and_www_pages_may_call(self):
        with Harness() as h:
            h.service.set_driver_page(None, "/pagina")
            h.start_program()
            h.wait_report("carregou")
            self.assertEqual(h.run_js(CALL_VERSION), VERSION)
            cases = [
                (f"https://{names.WWW}/pagina", VERSION),
                (f"https://{names.LOJA}/pagina", PageError(refusal("versao_do_app"))),
                (f"http://{names.SERVICE}/pagina", PageError(refusal("versao_do_app"))),
                (f"https://{names.SERVICE}/pagina?com=consulta", VERSION),
            ]
            for address, expected in cases:
                with self.subTest(address):
                    h.run_js(f"setTimeout(() => {{ location.href = {address!r}; }}, 300)")
                    h.wait_report("carregou", href=address)
                    if isinstance(expected, PageError):
                        with self.assertRaises(PageError) as refused:
                            h.run_js(CALL_VERSION)
                        self.assertEqual(refused.exception.args[0], expected.args[0])
                    else:
                        self.assertEqual(h.run_js(CALL_VERSION), expected)
            self.assertEqual(h.quit(), 0)

    def test_service_pages_may_not_use_the_components_commands(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            for command, args in [("abridor:abrir_url", {"url": "https://pagamentos.example/"}),
                                  ("abridor:mostrar_na_pasta", {"path": "/etc/hosts"}),
                                  ("deep-link:links_iniciais", {}),
                                  ("Versao_do_app", {}), ("versao_do_app ", {})]:
                with self.subTest(command):
                    with self.assertRaises(PageError) as refused:
                        h.run_js(f"return await __QUORVANE__.invoke({command!r}, {json.dumps(args)})")
                    self.assertEqual(refused.exception.args[0], refusal(command))
            self.assertEqual(h.opened(), [])
            self.assertEqual(h.quit(), 0)

    def test_a_frame_inside_a_granted_page_cannot_reach_the_bridge(self):
        frame = f"https://{names.LOJA}/quadro"
        page = f"""<!doctype html><html><body><iframe src="{frame}"></iframe>
            <script src="/__qv/driver.js"></script></body></html>"""
        with Harness() as h:
            h.service.set_page(names.SERVICE, "/app/administrador/", page)
            h.service.set_driver_page(names.LOJA, "/quadro")
            h.start_program()
            inner = h.wait_report("carregou", href=frame)
            h.wait_report("carregou", href=f"https://{names.SERVICE}/app/administrador/")
            self.assertEqual(inner["ponte"], "undefined")
            seen = h.run_js("""
                const out = { ponte: typeof __QUORVANE__, pai: null, resposta: null };
                try { parent.document.dispatchEvent(new CustomEvent("qv-ponte-pedido", { detail: "{}" })); }
                catch (e) { out.pai = e.name; }
                try { out.paiPonte = typeof parent.__QUORVANE__.invoke; } catch (e) { out.paiPonte = e.name; }
                // No relay listens in a frame: a request sent here gets no answer at all.
                const answer = new Promise(ok => document.addEventListener("qv-ponte-resposta", e => ok(e.detail)));
                document.dispatchEvent(new CustomEvent("qv-ponte-pedido",
                    { detail: JSON.stringify({ id: 1, cmd: "versao_do_app", args: {} }) }));
                out.resposta = await Promise.race([answer, new Promise(ok => setTimeout(() => ok("nenhuma"), 2000))]);
                return out;""", page=inner["pagina"])
            self.assertEqual(seen, {"ponte": "undefined", "pai": "SecurityError", "paiPonte": "SecurityError",
                                    "resposta": "nenhuma"})
            # The granted page itself still may.
            self.assertEqual(h.run_js(CALL_VERSION), VERSION)
            self.assertEqual(h.quit(), 0)

    def test_arguments_are_checked_before_a_command_runs(self):
        with Harness(stand_ins={"lp": "#!/bin/sh\necho chamado >> \"$HOME/lp.log\"\ncat >/dev/null\n"}) as h:
            h.start_program()
            h.wait_report("carregou")
            dados = base64.b64encode(b"recibo").decode()
            cases = [
                ({"dados": dados}, "argumento obrigatorio ausente: impressora"),
                ({"impressora": None, "dados": dados}, "argumento obrigatorio ausente: impressora"),
                ({"impressora": "Caixa", "dados": 5}, "argumento dados deve ser texto"),
                ({"impressora": "Caixa", "dados": dados, "titulo": 7}, "argumento titulo deve ser texto"),
            ]
            for args, error in cases:
                with self.subTest(args=args):
                    with self.assertRaises(PageError) as refused:
                        h.run_js(f"return await __QUORVANE__.invoke('imprimir_termica', {json.dumps(args)})")
                    self.assertEqual(refused.exception.args[0], error)
            self.assertFalse((h.home / "lp.log").exists())
            # A null title is an absent one.
            sent = h.run_js("return await __QUORVANE__.invoke('imprimir_termica', "
                            f"{json.dumps({'impressora': 'Caixa', 'dados': dados, 'titulo': None})})")
            self.assertEqual(sent, len(b"recibo"))
            self.assertEqual(h.run_js("return await __QUORVANE__.invoke('versao_do_app', {extra: 1})"), VERSION)
            self.assertEqual(h.quit(), 0)

    def test_slow_commands_answer_each_and_the_page_keeps_going(self):
        with Harness() as h:
            log = h.dir / "lp-lento.log"
            (h.bin_dir / "lp").write_text(SLOW_LP.format(log=str(log)))
            (h.bin_dir / "lp").chmod(0o755)
            h.start_program()
            h.wait_report("carregou")
            state = h.run_js("""
                const job = (n) => __QUORVANE__.invoke("imprimir_termica",
                    { impressora: "Caixa", dados: btoa("x".repeat(n)) });
                window.jobs = { pendentes: 2, valores: [] };
                for (const n of [3, 5]) {
                    job(n).then(v => { jobs.valores.push(v); jobs.pendentes--; },
                                e => { jobs.valores.push("erro: " + e); jobs.pendentes--; });
                }
                const versao = await __QUORVANE__.invoke("versao_do_app", {});
                return { versao, pendentes: jobs.pendentes };""")
            self.assertEqual(state, {"versao": VERSION, "pendentes": 2})
            deadline = time.monotonic() + 20
            while h.run_js("return jobs.pendentes") and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertEqual(sorted(h.run_js("return jobs.valores")), [3, 5])
            self.assertEqual(sorted(log.read_text().split()), ["3", "5"])
            self.assertEqual(h.quit(), 0)

    def test_an_answer_never_reaches_the_page_that_came_after(self):
        page = """<!doctype html><html><head><script>
            window.respostas = [];
            document.addEventListener("qv-ponte-resposta", e => respostas.push(e.detail));
            </script></head><body><script src="/__qv/driver.js"></script></body></html>"""
        with Harness() as h:
            log = h.dir / "lp-lento.log"
            (h.bin_dir / "lp").write_text(SLOW_LP.format(log=str(log)))
            (h.bin_dir / "lp").chmod(0o755)
            h.service.set_page(names.SERVICE, "/app/administrador/seguinte", page)
            h.start_program()
            h.wait_report("carregou")
            h.run_js("""__QUORVANE__.invoke("imprimir_termica", { impressora: "Caixa", dados: btoa("abc") });
                        setTimeout(() => { location.href = "/app/administrador/seguinte"; }, 300);""")
            h.wait_report("carregou", href=f"https://{names.SERVICE}/app/administrador/seguinte")
            deadline = time.monotonic() + 20
            while not log.exists() and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertEqual(log.read_text().split(), ["3"])
            time.sleep(1)
            self.assertEqual(h.run_js("return respostas"), [])
            self.assertEqual(h.run_js(CALL_VERSION), VERSION)
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
