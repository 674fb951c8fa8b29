// The maker's menu pages (privacy policy 26, terms of use 34, other sections) as small HTML pages
// (the two legal ones with their title and text, in English or Russian, and the address to write
// to), and a page of links of every kind the in-app web page screen handles, for the tests and the
// catalogue: a plain link, a link to a new window, mail links (with and without an address), a
// store link and a link of the application's own scheme.
//
//   GET /CustomMenuItems/{item}/{lang}   text/html; "lang" is "ru" or "en" (the title says which)
//   GET /CustomMenuItems/links/{lang}    text/html; the page of links
//   GET /pages/{kind}/{name}             text/html; the stand-in of a web page the replies name
//                                        (an offer's or a school's page, a resort's site, ...)
//
// An item other than a number or "links", or another language, is a 404.

#include <optional>
#include <string>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

struct MenuItemText {
    const char* title;
    const char* body;
};

// The two legal documents the application links to by their item numbers; other items are plain
// sections.
std::optional<MenuItemText> legalText(const std::string& item, bool ru) {
    if (item == "26") {
        return ru ? MenuItemText{"Политика конфиденциальности",
                                 "Мы храним только то, что нужно для прогноза: избранные споты, настройки и, с вашего "
                                 "согласия, место, для которого вы смотрите погоду. Данные не продаются третьим лицам; "
                                 "вы можете удалить учётную запись в любой момент."}
                  : MenuItemText{"Privacy policy",
                                 "We keep only what the forecast needs: your favourite spots, your settings and, with "
                                 "your consent, the place you look up the weather for. Your data is never sold; you "
                                 "can delete your account at any time."};
    }
    if (item == "34") {
        return ru ? MenuItemText{"Пользовательское соглашение",
                                 "Прогнозы даются как есть. Решение выходить на воду или в горы принимаете вы сами; "
                                 "сверяйтесь с местными условиями и официальными предупреждениями."}
                  : MenuItemText{"Terms of use",
                                 "Forecasts are given as they are. Whether to go out on the water or into the "
                                 "mountains is your own decision: check the local conditions and the official "
                                 "warnings."};
    }
    return std::nullopt;
}

std::string page(const std::string& item, const std::string& lang) {
    const bool ru = lang == "ru";
    const auto legal = legalText(item, ru);
    const std::string title = legal ? legal->title : (ru ? "Раздел " : "Section ") + item;
    std::string html = "<!doctype html>\n<html lang=\"" + lang +
                       "\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
                       title + "</title></head><body>\n";
    html += "<h1>" + title + "</h1>\n";
    if (legal) html += "<p class=\"text\">" + std::string(legal->body) + "</p>\n";
    html += std::string("<p><a href=\"mailto:team@kelvrapro.example\">") + (ru ? "Написать нам" : "Write to us") +
            "</a></p>\n";
    html += "</body></html>\n";
    return html;
}

std::string linksPage(const std::string& lang) {
    std::string html = "<!doctype html>\n<html lang=\"" + lang +
                       "\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>Links</title>"
                       "</head><body>\n<h1>Links</h1>\n";
    html += "<p><a href=\"/CustomMenuItems/links/" + lang + "#more\">More</a></p>\n";
    html += "<p><a href=\"https://news.example/story\" target=\"_blank\">News</a></p>\n";
    html += "<p><a href=\"mailto:team@kelvrapro.example\">Write to us</a></p>\n";
    html += "<p><a href=\"mailto:\">Empty mail link</a></p>\n";
    html += "<p><a href=\"itms-apps://apps.store.example/app/id1000000001?action=write-review\">Rate</a></p>\n";
    html += "<p><a href=\"kelvraapp://spot/1\">Open the spot</a></p>\n";
    html += "</body></html>\n";
    return html;
}

std::string namedPage(const std::string& kind, const std::string& name) {
    const std::string title = kind + ": " + name;
    return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body>\n<h1>" + title + "</h1>\n<p><a href=\"/CustomMenuItems/26/en\">Privacy</a></p>\n" +
           "</body></html>\n";
}

const Family kWebPages("web-pages", [](Registry& r) {
    r.get(R"(/pages/([a-z-]{1,32})/([A-Za-z0-9_-]{1,64}))", [](Backend&, const httplib::Request& req, httplib::Response& res) {
        res.set_content(namedPage(req.matches[1].str(), req.matches[2].str()), "text/html; charset=utf-8");
    });
    r.get(R"(/CustomMenuItems/(\d{1,9})/(ru|en))", [](Backend&, const httplib::Request& req, httplib::Response& res) {
        res.set_content(page(req.matches[1].str(), req.matches[2].str()), "text/html; charset=utf-8");
    });
    r.get(R"(/CustomMenuItems/links/(ru|en))", [](Backend&, const httplib::Request& req, httplib::Response& res) {
        res.set_content(linksPage(req.matches[1].str()), "text/html; charset=utf-8");
    });
});

}  // namespace

}  // namespace kelvra::devbackend
