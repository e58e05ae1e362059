"""Which pages may call the program's commands, and how calls are answered. Runs
inside tests/harness/in-namespace."""

import base64
import json
import time
import unittest

from qvharness import VERSION, Harness, PageError, names

CALL_VERSION = "return await __QUORVANE__.invoke('versao_do_app', {})"

# An lp that takes its time, then reads the job and records that it ran.
SLOW_LP = """#!/usr/bin/python3
import sys, time
time.sleep(2)
data = sys.stdin.buffer.read()
with open({log!r}, "a") as log:
    log.write(f"{{len(data)}}\\n")
"""


# Hostile calls made through the page's own bridge. Each entry: what it is, the code
# that makes the call (a promise), and what the page gets on a granted page and on a
# page that may not call ("recusa" stands for that page's refusal of the command).
# Every one of them must settle.
DEEP = "(n) => { let v = 0; for (let i = 0; i < n; i++) v = [v]; return v; }"
HOSTILE_CALLS = [
    ("100,000 levels of nesting", f"invoke('versao_do_app', {{x: ({DEEP})(100000)}})",
     "argumentos invalidos: ", "argumentos invalidos: "),
    ("1,000 levels of nesting", f"invoke('versao_do_app', {{x: ({DEEP})(1000)}})",
     "pedido invalido", "pedido invalido"),
    ("50 MB of data", "invoke('imprimir_termica', {impressora: 'Caixa', dados: 'A'.repeat(50 * 1024 * 1024)})",
     "pedido invalido", "pedido invalido"),
    ("a 2 MiB receipt is still a call", "invoke('imprimir_termica', "
     "{impressora: 'Caixa', dados: btoa('x'.repeat(2 * 1024 * 1024)), titulo: 'Recibo'})",
     2 * 1024 * 1024, "recusa"),
    ("a lone high surrogate", "invoke('versao_do_app', {titulo: 'a\\ud800b'})", "pedido invalido", "pedido invalido"),
    ("a lone low surrogate in the name", "invoke('versao_do_app\\udc00', {})", "pedido invalido", "pedido invalido"),
    ("a valid surrogate pair", "invoke('versao_do_app', {titulo: '\\ud83d\\ude00'})", VERSION, "recusa"),
    ("an address line inside an argument",
     f"invoke('versao_do_app', {{x: 'https://{names.SERVICE}/pagina\\n{{\"id\":1}}'}})", VERSION, "recusa"),
    ("a number as arguments", "invoke('versao_do_app', 5)",
     "argumentos de versao_do_app devem ser um objeto", "recusa"),
    ("a text as arguments", "invoke('imprimir_termica', 'Caixa')",
     "argumentos de imprimir_termica devem ser um objeto", "recusa"),
    ("an array as arguments", "invoke('abrir_fila', ['Caixa'])", "argumentos de abrir_fila devem ser um objeto", "recusa"),
    ("null as arguments", "invoke('versao_do_app', null)", VERSION, "recusa"),
    ("arguments under __proto__", "invoke('imprimir_termica', "
     "JSON.parse('{\"__proto__\": {\"impressora\": \"Caixa\", \"dados\": \"QUJD\"}}'))",
     "argumento obrigatorio ausente: impressora", "recusa"),
    ("__proto__ as the command", "invoke('__proto__', {})", "comando __proto__ nao permitido nesta pagina",
     "comando __proto__ nao permitido nesta pagina"),
    ("constructor as the command", "invoke('constructor', {constructor: {prototype: 1}})",
     "comando constructor nao permitido nesta pagina", "comando constructor nao permitido nesta pagina"),
    ("arguments that refer to themselves", "invoke('versao_do_app', (() => { const a = {}; a.a = a; return a; })())",
     "argumentos invalidos: ", "argumentos invalidos: "),
]

# Events sent straight to the bridge's relay, past the page's bridge: what the answer
# event carries. The first is the message that used to crash the program.
RAW_DEEP_NUMBER = "'{\"id\":' + '['.repeat(100000) + ']'.repeat(100000) + ',\"cmd\":\"versao_do_app\"}'"
LONG_TEXT = "document.dispatchEvent(new CustomEvent('qv-ponte-longo', { detail: %s }));"
REFUSED = {"id": None, "ok": False, "erro": "pedido invalido"}
# (what, events sent first, the request event's detail, the answer event's content)
RAW_EVENTS = [
    ("a number nested 100,000 deep", "", RAW_DEEP_NUMBER, REFUSED),
    ("a forged address line", "",
     f"'https://{names.SERVICE}/pagina\\n' + JSON.stringify({{id: 'forjado', cmd: 'versao_do_app', args: {{}}}})",
     REFUSED),
    ("a number that is an object", "", "'{\"id\":{\"a\":1},\"cmd\":\"versao_do_app\"}'", REFUSED),
    ("a number given as text", "", "'{\"id\":\"texto\",\"cmd\":\"versao_do_app\"}'", "texto"),
    # Long texts travel beside the request in events of their own; stray ones spoil
    # only the call they come before.
    ("more long texts than a call may carry", "for (let i = 0; i < 20; i++) " + LONG_TEXT % "'\\u0000'",
     "'{\"id\":\"muitos\",\"cmd\":\"versao_do_app\",\"args\":{\"a\":\"\\\\u0000\"}}'",
     dict(REFUSED, id="muitos")),
    ("a long text without a place", LONG_TEXT % "'QUJD'", "'{\"id\":\"sobra\",\"cmd\":\"versao_do_app\"}'",
     dict(REFUSED, id="sobra")),
    ("a long text with a lone surrogate", LONG_TEXT % "'a\\ud800b'",
     "'{\"id\":\"metade\",\"cmd\":\"versao_do_app\",\"args\":{\"a\":\"\\\\u0000\"}}'",
     dict(REFUSED, id="metade")),
]

# Sends raw events and waits for the next answer event; calls are made one at a time.
SEND_RAW = """
const resposta = new Promise(ok => {
  const ouvir = e => { document.removeEventListener("qv-ponte-resposta", ouvir); ok(JSON.parse(e.detail)); };
  document.addEventListener("qv-ponte-resposta", ouvir);
});
%s
document.dispatchEvent(new CustomEvent("qv-ponte-pedido", { detail: %s }));
return await resposta;"""

# What a call gives, as a value the test can compare: {"valor": ...} or {"erro": ...}.
SETTLE = """
const invoke = (c, a) => __QUORVANE__.invoke(c, a);
try { return { valor: await (%s) }; } catch (e) { return { erro: typeof e === "string" ? e : "nao texto: " + e }; }"""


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

    def test_every_hostile_call_settles_and_the_program_lives_on(self):
        with Harness(stand_ins={"lp": "#!/bin/sh\ncat >/dev/null\n"}) as h:
            h.start_program()
            h.wait_report("carregou")
            for address, granted in [(f"https://{names.SERVICE}/pagina", True), (f"https://{names.LOJA}/pagina", False)]:
                h.run_js(f"setTimeout(() => {{ location.href = {address!r}; }}, 300)")
                h.wait_report("carregou", href=address)
                for what, call, on_granted, elsewhere in HOSTILE_CALLS:
                    with self.subTest(address=address, call=what):
                        expected = on_granted if granted else elsewhere
                        if expected == "recusa":
                            expected = refusal(call.split("'")[1])
                        got = h.run_js(SETTLE % call, timeout=120)
                        if isinstance(expected, str) and expected.endswith(": "):
                            self.assertTrue(got.get("erro", "").startswith(expected), got)
                        elif isinstance(expected, str) and expected != VERSION:
                            self.assertEqual(got, {"erro": expected})
                        else:
                            self.assertEqual(got, {"valor": expected})
                for what, before, detail, answer in RAW_EVENTS:
                    with self.subTest(address=address, event=what):
                        if answer == "texto":
                            answer = ({"id": "texto", "ok": True, "valor": VERSION} if granted else
                                      {"id": "texto", "ok": False, "erro": refusal("versao_do_app")})
                        self.assertEqual(h.run_js(SEND_RAW % (before, detail), timeout=120), answer)
                # Still there, and an ordinary call is answered as before.
                self.assertIsNone(h.program.poll())
                if granted:
                    self.assertEqual(h.run_js(CALL_VERSION), VERSION)
                else:
                    with self.assertRaises(PageError) as refused:
                        h.run_js(CALL_VERSION)
                    self.assertEqual(refused.exception.args[0], refusal("versao_do_app"))
            self.assertEqual(h.quit(), 0)

    def test_a_frame_of_the_same_origin_calls_through_its_parent(self):
        frame = f"https://{names.SERVICE}/quadro"
        page = f"""<!doctype html><html><body><iframe src="{frame}"></iframe>
            <script src="/__qv/driver.js"></script></body></html>"""
        with Harness() as h:
            h.service.set_page(names.SERVICE, "/app/administrador/", page)
            h.start_program()
            inner = h.wait_report("carregou", href=frame)
            h.wait_report("carregou", href=f"https://{names.SERVICE}/app/administrador/")
            # The scripts of the program run in the top document only; a frame of the
            # same origin reaches its parent's bridge as any same-origin script may.
            seen = h.run_js("""
                return { propria: typeof __QUORVANE__, topo: window.top === window,
                         versao: await parent.__QUORVANE__.invoke("versao_do_app", {}) };""", page=inner["pagina"])
            self.assertEqual(seen, {"propria": "undefined", "topo": False, "versao": VERSION})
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
