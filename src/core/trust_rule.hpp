#pragma once
// Who may do what in the window: every navigation, new-window request, download and
// permission request is decided here, from facts the shell gathers from the engine.
//
// Who is trusted, once and for all:
// - The service's own top document (an https page of the service host shown in the
//   window) is trusted as far as the navigation rule gives: it moves the window within
//   the service, sends addresses out to the system's opener (other sites, service links
//   marked abrir_fora=1, mail and other applications) with or without a click, and
//   starts downloads. It opens its own pop-ups (https pages of the service) in windows
//   of their own, and may show desktop notifications. A frame of the very same origin can script that document anyway,
//   so it counts as the same page.
// - Everything else in a page is foreign: frames of other sites, sandboxed and opaque
//   frames, the documents they make (data:, blob:, about:), pages of other sites and
//   plain-http pages shown as the top document. It renders and navigates inside its own
//   frame and nothing more: it never replaces the top document, never starts a
//   download, never reaches the system's opener, never gets a permission and never
//   reaches the program's own pages. A foreign page shown as the top document (one of
//   this machine, a plain-http page of the service) has the top frame for its own: it
//   moves within what the window may show, and back to the service.
// - The program's own pages (its embedded scheme) are opened by the program alone.
// What the shell cannot tell is unknown, and unknown is never trusted.

#include <cstddef>
#include <string_view>

#include "core/url.hpp"

namespace qv::trust {

// Who asked, as far as the engine and the page let the shell tell.
enum class Source {
    program,       // the program: its start, deep links, its own pages, the window's history
    service_page,  // the service's top document, or a frame of that very origin
    foreign_page,  // a top document that is not the service's, or anything in it
    foreign,       // a frame (or a document it made) inside the service's page
    unknown,       // inside the service's page, and nothing tells what asked
};

// Where a navigation would load.
enum class Target {
    top,     // it replaces the top document
    frame,   // it loads inside a frame
    either,  // not known yet: a load that turns out to be the top document's is asked again
};

// A login is a server's (or a proxy's) request for a user name and password, for the
// protection space `Request::address` names (scheme, host and port).
enum class Kind { navigation, new_window, download, permission, login };

// What a permission request asks for: notifications, or anything else (camera,
// microphone, location, reading the clipboard, the pointer...).
enum class Permission { notifications, other };

struct Request {
    Kind kind = Kind::navigation;
    // The address to load, open or save; for a permission, the asking page's address.
    Url address;
    Source source = Source::unknown;
    Target target = Target::either;  // navigations only
    bool user_gesture = false;       // the user clicked or typed for it
    bool redirect = false;           // a server sent an earlier navigation here
    Permission permission = Permission::other;  // permission requests only
    bool proxy = false;                         // logins only: the network's proxy asks
    // Downloads only: on its way, the file's load went through a plain-http address (a
    // redirect, or where its answer finally came from).
    bool plain_http_hop = false;
};

enum class Answer {
    allow,         // load it where it was asked for (a new window: one of the program's);
                   // save the file; grant the permission; ask the user for the login
    open_outside,  // load nothing: the system's opener takes the address
    refuse,        // nothing happens
};

Answer decide(const Request& request, std::string_view service_host);

// What the page showing `address` is when it asks for something itself: the service's
// top document for an https page of the service, the program for its own pages, and a
// foreign page for anything else.
Source page_source(const Url& address, std::string_view service_host);

// Addresses longer than this are refused whatever asks for them: no page needs one, and
// the system's opener cannot take them.
inline constexpr std::size_t max_address_bytes = 256 * 1024;

}  // namespace qv::trust
