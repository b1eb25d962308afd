/*
 * Builds the refusal page from three pieces: a fixed head, a heading and paragraph chosen by the
 * problem, and fixed advice that suits both cases. The text is constant, with nothing from the
 * request in it, so nothing needs escaping.
 */
#include "keyPage.h"

namespace tarvelo::server {

std::string key_page(KeyProblem problem) {
    // A problem other than Missing gets the out-of-date text, so a new enumerator would need its
    // own branch at the heading.
    const bool missing = problem == KeyProblem::Missing;
    // The style sits inline because key_page_policy allows inline styles and blocks whatever would
    // be loaded from elsewhere.
    std::string page =
        "<!doctype html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"color-scheme\" content=\"light dark\">\n"
        "<title>Tarvelo Invoice Generator: a new address is needed</title>\n"
        "<style>\n"
        "body { font: 16px/1.5 system-ui, sans-serif; max-width: 38rem; margin: 3rem auto; "
        "padding: 0 1.25rem; }\n"
        "h1 { font-size: 1.5rem; line-height: 1.25; }\n"
        "code { font-size: 0.95em; white-space: nowrap; }\n"
        "</style>\n"
        "</head>\n"
        "<body>\n"
        "<main>\n";
    page += missing ? "<h1>This link is missing its key</h1>\n"
                      "<p>Tarvelo Invoice Generator opens only for the browser that followed the "
                      "address tarvelo-server printed when it started, which carries a key "
                      "(<code>?token=&hellip;</code>). This browser does not hold it: the address "
                      "was opened from a bookmark, or the browser was restarted and forgot "
                      "it.</p>\n"
                    : "<h1>This link's key is out of date</h1>\n"
                      "<p>The key in this address (<code>?token=&hellip;</code>) belongs to an "
                      "earlier run of tarvelo-server. Every start makes a new one.</p>\n";
    // The tests look for "open the new address it prints" and for the headings word for word, so
    // rewording either means changing them too.
    page +=
        "<h2>To get a new one</h2>\n"
        "<ul>\n"
        "<li>If tarvelo-server is still running, open the address it printed in its terminal "
        "again.</li>\n"
        "<li>Otherwise start it again (<code>bash scripts/run.sh --browser</code>, or "
        "<code>tarvelo-server</code>) and open the new address it prints.</li>\n"
        "</ul>\n"
        "<p>Your invoices are safe: the key only lets this browser in, the data stays in its "
        "database file.</p>\n"
        "</main>\n"
        "</body>\n"
        "</html>\n";
    return page;
}

}  // namespace tarvelo::server
