/*
 * Rebuilds the engine's context menu in place from a table of kept stock actions. fit_context_menu
 * walks the engine's list once, gathers the entries to show in a vector of owning pointers, and
 * only then empties the menu and refills it from that vector. The order shown is therefore the
 * engine's; the table decides what stays and under which label.
 */
#include "shell/context_menu.hpp"

#include <optional>
#include <vector>

#include "shell/gobject_ptr.hpp"

namespace qv::shell {
namespace {

struct Kept {
    WebKitContextMenuAction action;
    const char* label;  // nullptr: the engine's own label stays (a spelling suggestion is the word)
};

// In the order the engine lists them; what is not here goes.
constexpr Kept kept[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, nullptr},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, "Nenhuma sugestão"},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, "Ignorar ortografia"},
    {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, "Adicionar ao dicionário"},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, "Voltar"},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, "Avançar"},
    {WEBKIT_CONTEXT_MENU_ACTION_STOP, "Parar"},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, "Recarregar"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, "Copiar endereço do link"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, "Copiar imagem"},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "Recortar"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "Copiar"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "Colar"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, "Colar como texto simples"},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, "Excluir"},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "Selecionar tudo"},
    {WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, "Inserir emoji"},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, "Reproduzir"},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE, "Pausar"},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE, "Silenciar"},
};

// Returns a copy of the table row, or nothing for an action not listed, which is how an unknown or
// custom entry gets left out.
std::optional<Kept> keeps(WebKitContextMenuAction action) {
    for (const Kept& k : kept) {
        if (k.action == action) return k;
    }
    return std::nullopt;
}

}  // namespace

void fit_context_menu(WebKitContextMenu* menu) {
    std::vector<GObjectPtr<WebKitContextMenuItem>> items;
    bool separate = false;  // a separator stands only between two kept entries
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
        if (webkit_context_menu_item_is_separator(item)) {
            // A separator is only remembered here and made once a kept entry follows. For
            // separator, Back, separator, separator, Copy the result is Back, separator, Copy: the
            // first finds items empty, the next two merge, and one at the end is never made.
            separate = !items.empty();
            continue;
        }
        // Submenus (fonts, input methods) hold nothing the program keeps.
        if (webkit_context_menu_item_get_submenu(item)) continue;
        const auto k = keeps(webkit_context_menu_item_get_stock_action(item));
        if (!k) continue;
        if (separate) {
            items.push_back(GObjectPtr<WebKitContextMenuItem>::adopt(webkit_context_menu_item_new_separator()));
            // A new menu item starts with a floating reference; sinking it makes a full one for
            // the pointer to hold.
            g_object_ref_sink(items.back().get());
            separate = false;
        }
        if (k->label) {
            items.push_back(GObjectPtr<WebKitContextMenuItem>::adopt(
                webkit_context_menu_item_new_from_stock_action_with_label(k->action, k->label)));
            g_object_ref_sink(items.back().get());
        } else {
            // The engine's own item goes back in, so it needs a reference that outlives
            // remove_all.
            items.push_back(GObjectPtr<WebKitContextMenuItem>::share(item));
        }
    }
    // Emptying must wait for the end of the walk, which runs over the menu's own list.
    webkit_context_menu_remove_all(menu);
    for (auto& item : items) webkit_context_menu_append(menu, item.get());
}

}  // namespace qv::shell
