"""A stand-in for the poster search of The Movie Database (API version 3),
so poster look-ups can be tested against the lab. Serve it under /tmdb: the
API endpoint is <lab>/tmdb, the image endpoint <lab>/tmdb as well.

Failures are chosen by the key or by a word in the title (see README.md)."""

import threading
import zlib

from xtream import Answer, json_answer

# The key that the service refuses (401), as it refuses a wrong or revoked key.
WRONG_KEY = "wrong-key"
# How long an answer for a title containing "Yavaş" takes.
SLOW_SECONDS = 3.0

_seen_lock = threading.Lock()
_seen = {}


def _times_asked(kind, query):
    """How often this title was asked for before (per lab run)."""
    with _seen_lock:
        n = _seen.get((kind, query), 0)
        _seen[(kind, query)] = n + 1
        return n


def _unauthorized():
    return json_answer({"status_code": 7, "status_message": "Invalid API key: You must be granted "
                        "a valid key.", "success": False}, 401)


def _rate_limited(retry_after):
    answer = json_answer({"status_code": 25, "status_message": "Your request count (41) is over "
                          "the allowed limit of 40.", "success": False}, 429)
    answer.headers = {"Retry-After": str(retry_after)}
    return answer


def poster_search(kind, params):
    """A stand-in for the TMDB v3 search: every title has a poster whose
    path follows from the title, except for the failure words."""
    key = params.get("api_key", "")
    if not key or key == WRONG_KEY:
        return _unauthorized()
    query = params.get("query", "")
    asked = _times_asked(kind, query)
    if "KotaHep" in query:
        return _rate_limited(1)
    if "KotaBir" in query and asked == 0:
        return _rate_limited(1)
    if "KotaUzun" in query and asked == 0:
        return _rate_limited(60)
    if "Çöken" in query:
        return Answer(500, "text/plain", b"Internal Server Error\n")
    if "Bozuk" in query:
        return Answer(200, "application/json", b'{"page": 1, "results": [{"poster_path": "/x.png"')
    if "Sayfa" in query:
        return Answer(200, "text/html; charset=utf-8",
                      b"<!DOCTYPE html><html><body><h1>Bakim</h1></body></html>\n")
    if not query or "Bilinmeyen" in query:
        return json_answer({"page": 1, "results": [], "total_pages": 0, "total_results": 0})
    ident = zlib.crc32(("%s/%s" % (kind, query)).encode("utf-8"))
    poster = "/%08x.png" % ident
    if "Afişsiz" in query:
        poster = None
    elif "Eğik" in query:
        poster = "%08x.png" % ident
    elif "Sayısal" in query:
        poster = ident
    elif "Boşyol" in query:
        poster = ""
    title_key = "title" if kind == "movie" else "name"
    result = {"id": ident % 1000000, title_key: query, "poster_path": poster,
              "overview": "", "original_language": params.get("language", "tr")}
    answer = json_answer({"page": 1, "results": [result], "total_pages": 1, "total_results": 1})
    if "Yavaş" in query:
        answer.delay = SLOW_SECONDS
    return answer
