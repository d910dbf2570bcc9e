// contentTypeFor on raw bytes: the HTML signature's exact rule, the order of
// signature and ending, and the ending table.
#include "core/content_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kistenbote::core {
namespace {

std::string_view typeOf(std::string_view content, std::string_view path)
{
    // The characters are viewed as bytes for the span; the path is used only for its ending.
    return contentTypeFor(std::span{reinterpret_cast<const std::uint8_t*>(content.data()), content.size()}, path);
}

TEST(ContentTypeFor, HtmlSignatureRule)
{
    // A match needs optional leading space, tab, LF, FF or CR (not VT), then a tag from a fixed
    // list, in any case, then a space or '>'; a newline after the tag does not count.
    const struct {
        std::string_view content;
        bool html;
    } cases[] = {
        {"<!DOCTYPE html>", true},
        {"<!doctype HTML ", true},
        {" \t\n\f\r<html>", true},
        {"<HEAD>", true},
        {"<script>", true},
        {"<iframe ", true},
        {"<h1>", true},
        {"<div>", true},
        {"<font>", true},
        {"<table>", true},
        {"<a ", true},
        {"<style>", true},
        {"<title>", true},
        {"<b>", true},
        {"<body>", true},
        {"<br>", true},
        {"<p>", true},
        {"<!-- x -->", true},
        {"<!-->", true},
        {"<!DOCTYPE html", false}, // no terminating byte
        {"<html", false},
        {"<br/>", false}, // only a blank or ">" may follow
        {"<a\n", false},
        {"<abbr>", false}, // "<a" followed by a letter
        {"<h2>", false},
        {"\v<p>", false}, // vertical tab is not leading space
        {"x<p>", false},
        {"<svg>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // ".txt" shows whether the signature matched.
        EXPECT_EQ(typeOf(c.content, "payload.txt"), c.html ? "text/html" : "text/plain") << '"' << c.content << '"';
    }
}

TEST(ContentTypeFor, SignaturesBeforeEndings)
{
    using namespace std::string_view_literals;
    // Signatures are tried before the ending, except that a lower-case ".svg" is never sniffed;
    // ".SVG" is sniffed, as its XML header shows. "#!AMR" matches audio before shell script.
    const struct {
        std::string_view content;
        std::string_view path;
        std::string_view type;
    } cases[] = {
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv, "icon-192.png", "image/png"},
        {"\x89PNG\r\n\x1a\n"sv, "bild.txt", "image/png"},
        {"\x89PNG\r\n"sv, "bild.txt", "text/plain"}, // incomplete signature
        {"MZ\x90\0"sv, "setup.bin", "application/vnd.microsoft.portable-executable"},
        {"MZ"sv, "a.txt", "application/vnd.microsoft.portable-executable"},
        {"mz"sv, "a.txt", "text/plain"},
        {"<?xml version=\"1.0\"?>", "feed.txt", "text/xml"},
        {"<?xml version=\"1.0\"?><svg/>", "icon.svg", "image/svg+xml"}, // ".svg" is never sniffed
        {"\x89PNG\r\n\x1a\n"sv, "icon.svg", "image/svg+xml"},
        {"<?xml version=\"1.0\"?><svg/>", "icon.SVG", "text/xml"},
        {"%PDF-1.7", "x.txt", "application/pdf"},
        {"PK\x03\x04"sv, "x.txt", "application/zip"},
        {"GIF89a", "x.txt", "image/gif"},
        {"\xff\xd8\xff\xe0"sv, "x.txt", "image/jpeg"},
        {"wOF2", "x.txt", "font/woff2"},
        {"#!/bin/sh\n", "x.txt", "text/x-shellscript"},
        {"#!AMR\n", "x.txt", "audio/amr"}, // the audio entry comes before shell scripts
        {"0:{\"a\":1}", "dashboard.txt", "text/plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typeOf(c.content, c.path), c.type) << c.path;
    }
}

TEST(ContentTypeFor, EndingTable)
{
    // Endings are case-sensitive, and an unknown ending gives text/html. The ending is what
    // follows the last '.' in the whole path: "a.js/readme" has "js/readme", and "x/y.tar.gz" has
    // "gz". A path with no dot is its own ending.
    const struct {
        std::string_view path;
        std::string_view type;
    } cases[] = {
        {"a.css", "text/css"},
        {"a.less", "text/css"},
        {"a.sass", "text/css"},
        {"a.styl", "text/css"},
        {"a.csv", "text/csv"},
        {"a.html", "text/html"},
        {"a.ico", "image/vnd.microsoft.icon"},
        {"a.js", "text/javascript"},
        {"a.mjs", "text/javascript"},
        {"a.json", "application/json"},
        {"a.jsonld", "application/ld+json"},
        {"a.mp4", "video/mp4"},
        {"a.bin", "application/octet-stream"},
        {"a.rtf", "application/rtf"},
        {"a.svg", "image/svg+xml"},
        {"a.txt", "text/plain"},
        {"a.JS", "text/html"},
        {"a.webmanifest", "text/html"},
        {"a.png", "text/html"},
        {"dashboard", "text/html"},
        {"js", "text/javascript"}, // no ".": the whole path is taken as the ending
        {"readme", "text/html"},
        {"a.js/readme", "text/html"},
        {"a.", "text/html"},
        {"x/y.tar.gz", "text/html"},
        {"_next/static/css/6d43.css", "text/css"},
    };
    for (const auto& c : cases) {
        // "plain" matches no signature, so only the path decides.
        EXPECT_EQ(typeOf("plain", c.path), c.type) << c.path;
    }
}

} // namespace
} // namespace kistenbote::core
