/*
 * Checks where a deep link leads: the first ir parameter is percent-decoded and, if it is a path
 * on the service, becomes an address on the service host; otherwise the target is the panel
 * itself. Each row of the table runs as a test of its own.
 */
#include "core/deep_link_rule.hpp"

#include <gtest/gtest.h>

namespace {

constexpr char host[] = "quorvane.com.br";
constexpr char panel[] = "https://quorvane.com.br/app/administrador/";

struct Case {
    const char* link;
    const char* target;
};

// GoogleTest finds this through the namespace of Case; without it a failing row would be shown as
// raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.link; }

class DeepLinkTarget : public testing::TestWithParam<Case> {};

TEST_P(DeepLinkTarget, LeadsOnlyToTheServiceHost) {
    const auto link = qv::Url::parse(GetParam().link);
    const auto panel_url = qv::Url::parse(panel);
    // Both are dereferenced next, so a link that does not parse must end the test here.
    ASSERT_TRUE(link && panel_url) << GetParam().link;
    EXPECT_EQ(qv::deep_link::target(*link, host, *panel_url).href(), GetParam().target) << GetParam().link;
}

// The value must begin with a single slash, with no backslash anywhere, and the check applies to
// the decoded text: a leading %2F%2F becomes //, which would name another host, and gives the
// panel. An & inside the path has to come as %26, or it would end the ir pair. Dot segments are
// resolved afterwards, so /..%2F..%2Fx ends as /x.
INSTANTIATE_TEST_SUITE_P(
    Table, DeepLinkTarget,
    testing::Values(Case{"quorvane-admin://abrir?ir=/app/administrador/relatorios",
                         "https://quorvane.com.br/app/administrador/relatorios"},
                    Case{"quorvane-admin:?ir=%2Fapp%2Fadministrador%2F", panel},
                    Case{"quorvane-admin:x?ir=/app/x?y=1%26z=2", "https://quorvane.com.br/app/x?y=1&z=2"},
                    Case{"quorvane-admin://abrir", panel}, Case{"quorvane-admin://abrir?", panel},
                    Case{"quorvane-admin://abrir?ir=", panel}, Case{"quorvane-admin://abrir?ir", panel},
                    Case{"quorvane-admin://abrir?ir=https://evil.example/", panel},
                    Case{"quorvane-admin://abrir?ir=app/x", panel},
                    Case{"quorvane-admin://abrir?ir=//evil.example/x", panel},
                    Case{"quorvane-admin://abrir?ir=%2F%2Fevil.example", panel},
                    Case{"quorvane-admin://abrir?ir=/\\evil.example", panel},
                    Case{"quorvane-admin://abrir?ir=/%5Cevil.example", panel},
                    Case{"quorvane-admin://abrir?ir=/app/a\\b", panel},
                    // The first ir pair decides; later ones are not looked at.
                    Case{"quorvane-admin://abrir?ir=/a&ir=/b", "https://quorvane.com.br/a"},
                    Case{"quorvane-admin://abrir?ir=x&ir=/b", panel},
                    // Scheme, host and path of the link play no part.
                    Case{"outra-coisa://qualquer/caminho?ir=/a", "https://quorvane.com.br/a"},
                    // Texts that would move the address off the exact service host.
                    Case{"quorvane-admin://abrir?ir=/@evil.example", "https://quorvane.com.br/@evil.example"},
                    Case{"quorvane-admin://abrir?ir=.evil.example/", panel},
                    // A tab or line break is dropped by the parser, giving "//" in the path, but the
                    // host is still the service's.
                    Case{"quorvane-admin://abrir?ir=%2F%09%2Fevil.example", "https://quorvane.com.br//evil.example"},
                    Case{"quorvane-admin://abrir?ir=/%0A/evil.example", "https://quorvane.com.br//evil.example"},
                    Case{"quorvane-admin://abrir?ir=/..%2F..%2Fx", "https://quorvane.com.br/x"},
                    Case{"quorvane-admin://abrir?ir=/app/%2e%2e/x", "https://quorvane.com.br/x"},
                    Case{"quorvane-admin://abrir?ir=:8443/x", panel},
                    Case{"quorvane-admin://abrir?ir=/a%23frag", "https://quorvane.com.br/a#frag"}));

}  // namespace
