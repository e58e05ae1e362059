"""The host names of the page tests.

Inside the test namespace every one of them resolves to 127.0.0.1 (through the
namespace's own hosts file) and is covered by the stand-in's certificate; outside
it they reach nothing, since the namespace has no way out.
"""

import os

SERVICE = os.environ.get("QV_SERVICE_HOST", "quorvane.com.br")
WWW = "www." + SERVICE
# A sub-domain other than "www": on the service, but not a page that may call commands.
LOJA = "loja." + SERVICE
# Ends with the service host's text without the dot before it: not on the service.
IMITACAO = "falso" + SERVICE
# A host of somebody else, such as a payment page the panel links to.
FORA = "pagamentos.example"

# On the service and resolving to the stand-in, but left out of its certificate: a
# service page whose certificate cannot be verified.
SEM_CERTIFICADO = "expirado." + SERVICE

# The names the stand-in's certificate covers.
ALL = (SERVICE, WWW, LOJA, IMITACAO, FORA)
# The names the test namespace resolves.
RESOLVED = ALL + (SEM_CERTIFICADO,)
