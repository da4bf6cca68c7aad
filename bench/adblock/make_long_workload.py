#!/usr/bin/env python3
"""Writes data/long_requests.jsonl: ad-server, pixel and analytics requests whose query strings run from half a
kilobyte to eight, as ad tags, tag managers and measurement scripts send them: many key=value pairs, the page's
address percent-encoded inside them, consent strings and base64 blobs. A few first-party requests with long
queries (searches, signed media links) stand beside them, as they do on real pages. Each page makes a handful of
them in a row, as its ad slots and beacons go out while it loads. Deterministic: the same file comes out every
time."""
import base64
import json
import pathlib
import random
import urllib.parse

from make_workload import SITES
from workload_text import RandomText

rng = random.Random(20270311)
random_text = RandomText(rng)
digits, alnum, hexits = random_text.digits, random_text.alnum, random_text.hexits

WORDS = (
    "breaking news world market report live update weather sports final score city council election results "
    "recipe easy dinner chicken pasta review best phone camera laptop deal sale travel guide hotel beach "
    "summer winter holiday movie trailer season episode cast interview health tips sleep fitness running "
    "home garden kitchen design ideas budget family kids school science space climate energy car electric"
).split()

TITLE_SEPARATORS = [" - ", " | ", ": ", " – "]


def pick(choices):
    return rng.choice(choices)


def blob(size, urlsafe=False):
    raw = bytes(rng.getrandbits(8) for _ in range(size))
    text = (base64.urlsafe_b64encode if urlsafe else base64.b64encode)(raw).decode()
    return text.rstrip("=") if urlsafe else text


def sized_blob(budget, urlsafe=False):
    return blob(max(12, budget * 3 // 4), urlsafe)


def encode(text):
    return urllib.parse.quote(text, safe="")


def json_blob(budget):
    """A JSON object base64-encoded, as measurement libraries put their events into one query value."""
    value = {}
    while len(json.dumps(value)) * 4 // 3 < budget:
        value[pick(WORDS) + "_" + alnum(3)] = pick([digits(6), " ".join(rng.sample(WORDS, 3)), True, 0.5])
    return base64.b64encode(json.dumps(value).encode()).decode()


def title():
    words = " ".join(rng.sample(WORDS, rng.randrange(4, 12))).capitalize()
    return words + pick(TITLE_SEPARATORS) + pick(["Daily News", "ShopMart", "Recipe Box", "Tech Gadgets"])


def page_address(page):
    return encode(page)


def nested_url(site):
    path = "/".join(rng.sample(WORDS, rng.randrange(1, 4)))
    query = "&".join("%s=%s" % (pick(WORDS), alnum(rng.randrange(4, 14))) for _ in range(rng.randrange(1, 5)))
    return encode("https://%s/%s?utm_source=%s&%s" % (site, path, pick(WORDS), query))


def consent(budget):
    return "CP" + sized_blob(min(budget, 600), urlsafe=True)


def joined(budget, make, separator):
    """Items joined into one value until it fills its budget."""
    items = [make()]
    while len(encode(separator.join(items + [make()]))) <= budget:
        items.append(make())
    return encode(separator.join(items))


def custom_params(budget):
    return joined(budget, lambda: "%s=%s" % (pick(WORDS), ",".join(rng.sample(WORDS, rng.randrange(1, 4)))), "&")


def slot_params(budget):
    return joined(budget, lambda: "%s=%s" % (pick(WORDS), pick(WORDS)), "|")


def sizes(budget):
    return joined(min(budget, 120), lambda: pick(["300x250", "728x90", "320x50", "160x600", "970x250", "1x1"]), "|")


def experiment_ids(budget):
    return joined(min(budget, 1500), lambda: digits(rng.choice([8, 9])), ",")


def phrase(budget):
    return encode(" ".join(rng.sample(WORDS, rng.randrange(1, 4))))


def extras(kind, page, site):
    """The further parameters each kind of endpoint adds, each name once, as (name, value for a byte budget). The
    first is the kind's bulk, a value that can take any size; it comes last, to fill what the others left."""
    words = rng.sample(WORDS, len(WORDS))
    named = {
        "gpt": [("a3p", lambda b: sized_blob(b, urlsafe=True)), ("prev_scp", slot_params), ("cust_params", custom_params), ("eid", experiment_ids),
                ("psd", lambda b: sized_blob(b, urlsafe=True)), ("adks", lambda b: joined(b, lambda: digits(10), ",")),
                ("prev_iu_szs", sizes), ("ifi", lambda b: digits(1)), ("ga_vid", lambda b: digits(9) + "." + digits(10)),
                ("ppid", lambda b: hexits(32)), ("sc", lambda b: "1"), ("cookie_enabled", lambda b: "1"), ("abxe", lambda b: "1")],
        "ga": [("ep.items", lambda b: joined(b, lambda: "id%s~nm%s" % (digits(6), pick(WORDS)), ","))] +
              [("ep." + w, phrase) for w in words[:20]] + [("epn." + w, lambda b: digits(4)) for w in words[20:30]] +
              [("_eu", lambda b: alnum(8, "ABCDEFGHQ")), ("dr", lambda b: page_address("https://www.google.com/")),
               ("uafvl", experiment_ids), ("_gsid", lambda b: sized_blob(min(b, 200), urlsafe=True))],
        "pixel": [("cd[content_ids]", lambda b: joined(b, lambda: digits(8), ","))] +
                 [("cd[%s]" % w, phrase) for w in words[:20]] + [ ("ud[em]", lambda b: hexits(64)),
                  ("ud[ph]", lambda b: hexits(64)), ("eid", lambda b: alnum(24)), ("redirect", lambda b: nested_url(site)),
                  ("cs_est", lambda b: "true"), ("coo", lambda b: "false")],
        "metrics": [("l1", lambda b: joined(b, lambda: pick(WORDS), ";"))] +
                   [("c%d" % n, phrase) for n in rng.sample(range(1, 75), 20)] +
                   [("v%d" % n, lambda b: alnum(rng.randrange(4, 30))) for n in rng.sample(range(1, 250), 20)] +
                   [(".activitymap&page", lambda b: page_address(page)), ("mid", lambda b: digits(38)),
                    ("events", lambda b: joined(min(b, 300), lambda: "event%d" % rng.randrange(1, 100), ","))],
        "bid": [("tg_v.keywords", lambda b: joined(b, lambda: pick(WORDS), ","))] +
               [("tg_i." + w, phrase) for w in words[:15]] + [("eid_" + w, lambda b: alnum(40)) for w in words[15:20]] +
               [("rp_schain", lambda b: encode("1.0,1!%s.example,%s,1,,," % (pick(WORDS), digits(6)))),
                ("gdpr_consent", consent)],
        "sync": [("gpp", lambda b: "DBAB" + sized_blob(b, urlsafe=True)), ("us_privacy", lambda b: "1YNN"),
                 ("predirect", lambda b: nested_url(site)), ("gpp_sid", lambda b: "7")],
        "data": [("data", json_blob)],
        "search": [("cursor", sized_blob), ("filters", custom_params), ("facet", lambda b: pick(WORDS)),
                   ("fields", lambda b: joined(b, lambda: pick(WORDS), ","))],
        "signed": [("X-Amz-Security-Token", lambda b: encode(sized_blob(b * 9 // 10)))],
        "watch": [("vm", lambda b: "CAEQ" + sized_blob(b, urlsafe=True)), ("referrer", lambda b: page_address(page)),
                  ("st", lambda b: "%d.%03d" % (rng.randrange(0, 900), rng.randrange(1000))), ("afmt", lambda b: digits(3)),
                  ("lact", lambda b: digits(5)), ("cbrver", lambda b: "120.0.0.0")],
    }[kind]
    bulk, rest = named[0], named[1:]
    rng.shuffle(rest)
    return rest + [bulk]


# (request type, kind of parameters, address up to "?" or the first parameters, parameters every such request
# carries).
ENDPOINTS = [
    ("xmlhttprequest", "gpt", "https://securepubads.g.doubleclick.net/gampad/ads",
     lambda p, s: [("pvsid", digits(16)), ("correlator", digits(16)), ("output", "ldjh"), ("gdfp_req", "1"),
                   ("vrg", "2024%s" % digits(4)), ("ptt", "17"), ("impl", "fifs"),
                   ("iu_parts", encode("%s,%s,home" % (digits(8), s.split(".")[1]))), ("url", page_address(p)),
                   ("dt", digits(13)), ("uach", blob(rng.randrange(80, 160), urlsafe=True))]),
    ("ping", "ga", "https://www.google-analytics.com/g/collect",
     lambda p, s: [("v", "2"), ("tid", "G-" + alnum(10).upper()), ("gtm", "45je" + alnum(6)), ("_p", digits(13)),
                   ("cid", digits(9) + "." + digits(10)), ("ul", "en-us"), ("sr", "1920x1080"), ("dl", page_address(p)),
                   ("dt", encode(title())), ("en", "page_view"), ("_ee", "1")]),
    ("image", "pixel", "https://www.facebook.com/tr/",
     lambda p, s: [("id", digits(15)), ("ev", pick(["PageView", "ViewContent", "AddToCart"])), ("dl", page_address(p)),
                   ("rl", ""), ("if", "false"), ("ts", digits(13)), ("sw", "1920"), ("sh", "1080"), ("v", "2.9.1")]),
    ("image", "metrics", "https://metrics.{base}/b/ss/{rsid}/1/JS-2.22.0/s" + "{num}",
     lambda p, s: [("AQB", "1"), ("ndh", "1"), ("pf", "1"), ("t", encode("11/2/2026 10:15:42 3 -60")),
                   ("fid", hexits(16).upper() + "-" + hexits(16).upper()), ("ce", "UTF-8"), ("pageName", encode(title())),
                   ("g", page_address(p)), ("cc", "USD")]),
    ("xmlhttprequest", "bid", "https://fastlane.rubiconproject.com/a/api/fastlane.json",
     lambda p, s: [("account_id", digits(5)), ("site_id", digits(6)), ("zone_id", digits(7)), ("size_id", "15"),
                   ("alt_size_ids", "2%2C9"), ("p_pos", "atf"), ("rf", page_address(p)), ("tk_flint", "pbjs_lite_v8.10.0"),
                   ("x_source.tid", hexits(32)), ("p_screen_res", "1920x1080"), ("rand", "0." + digits(16))]),
    ("image", "sync", "https://match.adsrvr.org/track/cmf/generic",
     lambda p, s: [("ttd_pid", pick(["rubicon", "pubmatic", "casale"])), ("ttd_tpi", "1"), ("gdpr", "1"),
                   ("gdpr_consent", consent(400))]),
    ("sub_frame", "sync", "https://ads.pubmatic.com/AdServer/js/user_sync.html",
     lambda p, s: [("kdntuid", "1"), ("p", digits(6)), ("gdpr", "1"), ("gdpr_consent", consent(400))]),
    ("xmlhttprequest", "data", "https://api-js.mixpanel.com/track/",
     lambda p, s: [("verbose", "1"), ("ip", "1"), ("_", digits(13))]),
    ("image", "pixel", "https://bat.bing.com/action/0",
     lambda p, s: [("ti", digits(8)), ("Ver", "2"), ("mid", hexits(32)), ("sid", hexits(8)), ("vid", hexits(32)),
                   ("vids", "0"), ("msclkid", "N"), ("evt", "pageLoad"), ("p", page_address(p)), ("tl", encode(title()))]),
    ("sub_frame", "gpt", "https://pagead2.googlesyndication.com/pagead/ads",
     lambda p, s: [("client", "ca-pub-" + digits(16)), ("output", "html"), ("h", "280"), ("slotname", digits(10)),
                   ("adk", digits(10)), ("adf", digits(10)), ("w", "336"), ("format", "336x280"), ("url", page_address(p))]),
    ("image", "pixel", "https://ad.doubleclick.net/ddm/activity/src=" + "{num};type=invmedia;cat=" + "{id};ord=" + "{num}",
     lambda p, s: [("gtm", "45fe" + alnum(6)), ("auiddc", digits(9) + "." + digits(10)), ("~oref", page_address(p))]),
    ("xmlhttprequest", "watch", "https://www.youtube.com/api/stats/watchtime",
     lambda p, s: [("ns", "yt"), ("el", "embedded"), ("cpn", alnum(16)), ("ver", "2"), ("cmt", "12.5"),
                   ("state", "playing"), ("c", "WEB_EMBEDDED_PLAYER"), ("docid", alnum(11)), ("ei", alnum(22)),
                   ("euri", page_address(p))]),
    ("xmlhttprequest", "search", "https://{site}/api/search",
     lambda p, s: [("q", encode(" ".join(rng.sample(WORDS, 3)))), ("page", digits(1)), ("sort", "relevance")]),
    ("image", "signed", "https://images.{base}/uploads/{num}/{id}.jpg",
     lambda p, s: [("X-Amz-Algorithm", "AWS4-HMAC-SHA256"), ("X-Amz-Credential",
                    encode("ASIA%s/20261102/us-east-1/s3/aws4_request" % alnum(16).upper())), ("X-Amz-Date", "20261102T101542Z"),
                   ("X-Amz-Expires", "3600"), ("X-Amz-SignedHeaders", "host"), ("X-Amz-Signature", hexits(64))]),
]


def long_request(site, page):
    base = site.split(".", 1)[1] if site.startswith("www.") else site
    cpt, kind, address, required = pick(ENDPOINTS)
    address = address.replace("{site}", site).replace("{base}", base).replace("{rsid}", alnum(10)) \
        .replace("{num}", digits(9)).replace("{id}", alnum(10))
    target = rng.randrange(512, 8193)
    query = "&".join("%s=%s" % pair for pair in required(page, site))
    params = extras(kind, page, site)
    for index, (name, make) in enumerate(params):
        if len(query) >= target:
            break
        # A long query is a few large values and many small ones; the last takes whatever is left.
        left = target - len(query)
        budget = left if index == len(params) - 1 else rng.randrange(left // 8, left // 2 + 1)
        query += "&%s=%s" % (name, make(budget))
    return {"url": address + "?" + query, "frameUrl": page, "cpt": cpt}


def page_requests(site):
    """The long requests one page makes while it loads: its ad slots, pixels and analytics beacons."""
    page = "https://%s/%s" % (site, pick(["", "news/latest", "article/%s/story" % digits(6), "search?q=shoes"]))
    return [long_request(site, page) for _ in range(rng.randrange(3, 11))]


def main():
    requests = []
    while len(requests) < 600:
        requests += page_requests(pick(SITES))
    requests = requests[:600]
    path = pathlib.Path(__file__).parent / "data" / "long_requests.jsonl"
    with open(path, "w") as f:
        for request in requests:
            f.write(json.dumps(request, separators=(",", ":")) + "\n")
    print("%d requests written to %s" % (len(requests), path))


if __name__ == "__main__":
    main()
