"""The lab's catalogue: a small hand-written one that looks like a real
Turkish subscription, and large ones generated from their index alone, so
every process and every request produces the same text without a store.
"""

# Live categories: (id, name). Ids are text, as real panels send them.
LIVE_CATEGORIES = [
    ("1", "ULUSAL"), ("2", "HABER"), ("3", "SPOR"), ("4", "BELGESEL"),
    ("5", "ÇOCUK"), ("6", "MÜZİK"), ("7", "ULUSLARARASI"),
]

# Live channels: (stream id, name, category id, guide id, logo name).
LIVE = [
    (1001, "TRT 1 HD", "1", "trt1.tr"),
    (1002, "Kanal D HD", "1", "kanald.tr"),
    (1003, "Show TV", "1", "showtv.tr"),
    (1004, "ATV HD", "1", "atv.tr"),
    (1005, "Star TV", "1", "startv.tr"),
    (1006, "TV8 HD", "1", "tv8.tr"),
    (1011, "CNN Türk", "2", "cnnturk.tr"),
    (1012, "Habertürk", "2", "haberturk.tr"),
    (1013, "NTV", "2", "ntv.tr"),
    (1014, "TRT Haber", "2", "trthaber.tr"),
    (1021, "TRT Spor", "3", "trtspor.tr"),
    (1022, "A Spor HD", "3", "aspor.tr"),
    (1023, "beIN Sports Haber", "3", "beinhaber.tr"),
    (1024, "Spor Smart 4K", "3", "sporsmart.tr"),
    (1031, "TRT Belgesel", "4", "trtbelgesel.tr"),
    (1032, "National Geographic", "4", "natgeo.tr"),
    (1033, "Discovery Channel", "4", "discovery.tr"),
    (1041, "TRT Çocuk", "5", "trtcocuk.tr"),
    (1042, "Minika GO", "5", "minikago.tr"),
    (1043, "Cartoon Network", "5", "cartoon.tr"),
    (1051, "Kral Pop", "6", "kralpop.tr"),
    (1052, "Power Türk", "6", "powerturk.tr"),
    (1061, "BBC One", "7", "bbcone.uk"),
    (1062, "CNN International", "7", "cnni.us"),
    (1063, "Das Erste", "7", "daserste.de"),
    (1064, "France 24", "7", "france24.fr"),
    (1065, "Rai 1", "7", "rai1.it"),
]

# Channels whose playlist entry points at the HLS live window instead of
# the endless MPEG-TS stream.
HLS_LIVE = {1001, 1011, 1021, 1061}

# M3U group names differ from the API ones where the M3U type rules would
# read a live category as a film one ("belgesel" marks on-demand content).
M3U_LIVE_GROUP = {"4": "DOĞA & KEŞİF"}

VOD_CATEGORIES = [
    ("10", "Aksiyon Filmleri"), ("11", "Yerli Filmler"), ("12", "Belgesel"),
    ("13", "Animasyon"), ("14", "Bilim Kurgu"),
]

# Films: (stream id, name, category id, container extension or None, rating).
VOD = [
    (2001, "Mad Max: Fury Road (2015)", "10", "mp4", "8.1"),
    (2002, "John Wick (2014)", "10", "mkv", "7.4"),
    (2003, "Gladyatör (2000)", "10", "mp4", "8.5"),
    (2004, "Matrix 1080p", "10", None, "8.7"),
    (2011, "Kış Uykusu (2014)", "11", "mkv", "8.0"),
    (2012, "Babam ve Oğlum (2005)", "11", "mp4", "8.2"),
    (2013, "Eşkıya (1996)", "11", None, "8.1"),
    (2014, "Ayla (2017)", "11", "mp4", "8.3"),
    (2021, "Okyanusun Devleri", "12", "mp4", "7.9"),
    (2022, "Gezegenimiz: Adalar", "12", "mkv", "9.0"),
    (2031, "Ratatouille (2007)", "13", "mp4", "8.1"),
    (2032, "Soul (2020)", "13", "mkv", "8.0"),
    (2041, "Interstellar (2014)", "14", "mkv", "8.7"),
    (2042, "Dune (2021)", "14", "mp4", "8.0"),
    (2043, "Yıldızlararası Yolculuk - Özel Gösterim", "14", None, "6.9"),
]

SERIES_CATEGORIES = [("20", "Yabancı Diziler"), ("21", "Yerli Diziler"), ("22", "Anime")]

# Series: (series id, name, category id, seasons, episodes per season).
SERIES = [
    (3001, "Dark", "20", 3, 3),
    (3002, "Breaking Bad", "20", 2, 4),
    (3003, "La Casa de Papel", "20", 2, 3),
    (3004, "Stranger Things", "20", 1, 4),
    (3005, "The Crown", "20", 2, 2),
    (3006, "Kuruluş Osman", "21", 2, 3),
    (3007, "Diriliş Ertuğrul", "21", 1, 4),
    (3008, "Muhteşem Yüzyıl", "21", 2, 2),
    (3009, "Ezel", "21", 1, 3),
    (3010, "Kurtlar Vadisi", "21", 1, 2),
    (3011, "Attack on Titan", "22", 2, 3),
    (3012, "Naruto", "22", 1, 4),
]

EPISODE_TITLES = ["Başlangıç", "Sırlar", "", "Geçmişin Gölgesi", "Yüzleşme", "",
                  "Karanlık Şehir", "Son Karar", "Ağır Bedel", "Dönüş"]


def episode_id(series_id, season, episode):
    return series_id * 1000 + season * 100 + episode


def episode_ext(series_id, season, episode):
    n = series_id + season + episode
    return [None, "mkv", "mp4", "mkv"][n % 4]


def small_episodes(series):
    """Yields (season, episode number, episode id, title, extension or None)."""
    sid, _name, _cat, seasons, per_season = series
    for s in range(1, seasons + 1):
        for e in range(1, per_season + 1):
            title = EPISODE_TITLES[(sid + s * 3 + e) % len(EPISODE_TITLES)]
            yield s, e, episode_id(sid, s, e), title, episode_ext(sid, s, e)


def category_name(categories, cat_id):
    for cid, name in categories:
        if cid == cat_id:
            return name
    return ""


# Programme titles per live category, for the guide.
PROGRAMMES = {
    "1": ["Sabah Haberleri", "Gelinim Mutfakta", "Kim Milyoner Olmak İster?", "Akşam Dizisi",
          "Ana Haber", "Gece Sineması", "Yemekteyiz", "Müzik & Eğlence"],
    "2": ["Gün Ortası", "Ekonomi Gündemi", "Ana Haber Bülteni", "Tartışma & Analiz",
          "Dünya Gündemi", "Gece Haberleri"],
    "3": ["Maç Önü", "Süper Lig: Canlı", "Basketbol Süper Ligi", "Spor Gündemi",
          "Şampiyonlar Ligi Özetleri", "Tenis: Canlı"],
    "4": ["Vahşi Doğa", "Okyanusların Sırları", "Mega Yapılar", "Tarihin İzinde",
          "Kayıp Şehirler"],
    "5": ["Rafadan Tayfa", "Pepee", "Kukuli", "Çizgi Film Kuşağı", "Masal Saati"],
    "6": ["Top 20", "Pop Kuşağı", "Canlı Performans", "Nostalji"],
    "7": ["News at One", "Documentary Hour", "Tagesschau", "Le Journal", "Telegiornale",
          "Late Night Show"],
}

# ----- Large generated catalogues ------------------------------------------

_ADJ = ["Kırmızı", "Gece", "Sessiz", "Büyük", "Son", "Kayıp", "Altın", "Karanlık", "Yeni",
        "Eski", "Gizli", "Mavi", "Deli", "Uzak", "Kara", "Beyaz", "Çılgın", "Yalnız"]
_NOUN = ["Nehir", "Şehir", "Yol", "Ev", "Deniz", "Dağ", "Rüya", "Savaş", "Aşk", "Sır",
         "Ateş", "Kuş", "Yıldız", "Orman", "Köprü", "Kule", "Ay", "Gölge", "Kapı", "Taş"]
_CH = ["TV", "Haber", "Spor", "Sinema", "Müzik", "Belgesel", "Çocuk", "Plus", "Max", "One"]
_TAG = ["", " HD", " FHD", " 4K", "", " SD"]


def gen_live_name(i):
    return "%s %s %d%s" % (_NOUN[i % len(_NOUN)], _CH[(i // 20) % len(_CH)], i,
                           _TAG[i % len(_TAG)])


def gen_film_name(i):
    return "%s %s %d (%d)" % (_ADJ[i % len(_ADJ)], _NOUN[(i * 7) % len(_NOUN)], i,
                              1960 + i % 64)


def gen_series_name(i):
    return "%s %s %d" % (_ADJ[(i * 5) % len(_ADJ)], _NOUN[(i * 3) % len(_NOUN)], i)


def gen_guide_id(i):
    return "ch%d.lab" % i


def gen_series_shape(i):
    """(seasons, episodes per season) of generated series i."""
    return 1 + i % 3, 2 + i % 4


def gen_category(kind, i, count):
    names = {"live": ["ULUSAL", "HABER", "SPOR", "BELGESEL", "ÇOCUK", "MÜZİK", "DİNİ",
                      "YEREL", "ULUSLARARASI", "RADYO"],
             "vod": ["Aksiyon", "Dram", "Komedi", "Korku", "Bilim Kurgu", "Belgesel",
                     "Animasyon", "Yerli", "Romantik", "Gerilim"],
             "series": ["Yabancı Diziler", "Yerli Diziler", "Anime", "Belgesel Dizileri",
                        "Komedi Dizileri"]}[kind]
    return "%s %d" % (names[i % len(names)], i // len(names) + 1) if i >= len(names) \
        else names[i]
