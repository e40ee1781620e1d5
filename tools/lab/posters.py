"""A stand-in for the poster search of The Movie Database (API version 3),
so poster look-ups can be tested against the lab. Serve it under /tmdb: the
API endpoint is <lab>/tmdb, the image endpoint <lab>/tmdb as well."""

import zlib

from xtream import json_answer


def poster_search(kind, params):
    """A stand-in for the TMDB v3 search: every title has a poster whose
    path follows from the title, except titles containing "Bilinmeyen" (no
    results) and "Afişsiz" (a result without poster_path)."""
    key = params.get("api_key", "")
    if not key:
        return json_answer({"status_code": 7, "status_message": "Invalid API key: You must be granted "
                      "a valid key.", "success": False}, 401)
    query = params.get("query", "")
    if not query or "Bilinmeyen" in query:
        return json_answer({"page": 1, "results": [], "total_pages": 0, "total_results": 0})
    ident = zlib.crc32(("%s/%s" % (kind, query)).encode("utf-8"))
    poster = None if "Afişsiz" in query else "/%08x.png" % ident
    title_key = "title" if kind == "movie" else "name"
    result = {"id": ident % 1000000, title_key: query, "poster_path": poster,
              "overview": "", "original_language": params.get("language", "tr")}
    return json_answer({"page": 1, "results": [result], "total_pages": 1, "total_results": 1})
