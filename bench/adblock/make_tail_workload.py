#!/usr/bin/env python3
"""Writes data/tail_requests.jsonl: the kinds of request that meet the lists' regular-expression filters and
used to cost the most: tracking pixels carrying the page's long percent-encoded title, analytics XHRs with a
long query, scripts on s3.amazonaws.com (some named by a long hexadecimal key, as the lists' S3 expression
expects) and on API gateways (*.execute-api.*.amazonaws.com), and addresses that start with a raw IP. Each
page sends a few of them in a row. Half the pages are on sites that the lists' site-specific expressions name
(video hosts, streaming mirrors, shops), where those expressions are tried on every request. Deterministic: the
same file comes out every time."""
import json
import pathlib
import random
import urllib.parse

from make_workload import SITES
from workload_text import RandomText

rng = random.Random(20261215)
random_text = RandomText(rng)
digits, alnum, hexits = random_text.digits, random_text.alnum, random_text.hexits

WORDS = (
    "breaking news world market report live update weather sports final score city council election results "
    "recipe easy dinner chicken pasta review best phone camera laptop deal sale travel guide hotel beach "
    "summer winter holiday movie trailer season episode cast interview health tips sleep fitness running "
    "café déjà vu über naïve señor crème brûlée"
).split()

# Sites named in the domain options of the lists' regular-expression filters.
LIST_SITES = [
    "txxx.com", "hclips.com", "upornia.com", "porn555.com", "4tube.com", "dood.to", "dood.watch",
    "streamtape.com", "mixdrop.co", "fmovies.ps", "voe.sx", "sflix.to", "td.com", "kroger.com", "tjx.com",
    "spectrum.net", "kleinanzeigen.de",
]

REGIONS = ["us-east-1", "us-west-2", "eu-west-1", "eu-central-1", "ap-southeast-2"]


def encode(text):
    return urllib.parse.quote(text, safe="")


def site_base(site):
    return site[4:] if site.startswith("www.") else site


def title(words):
    """A page title as long as titles of news and shop pages get, with punctuation and accented letters."""
    text = " ".join(rng.choice(WORDS) for _ in range(words)).capitalize()
    return text + rng.choice([" - ", " | ", ": ", " – "]) + rng.choice(["Daily News", "ShopMart", "Recipe Box"])


def pixel(site, page):
    """A 1x1 image whose query repeats the page's address and its whole title."""
    host, path = rng.choice([
        ("https://sb.scorecardresearch.com", "/p?c1=2&c2=%s&cv=3.9.1&cj=1&c7=%s&c8=%s&c9="),
        ("https://bat.bing.com", "/action/0?ti=%s&Ver=2&evt=pageLoad&p=%s&tl=%s&lg=en-US"),
        ("https://ct.pinterest.com", "/v3/?event=pagevisit&tid=%s&pd=%s&cb=%s"),
        ("https://px.ads.linkedin.com", "/collect/?pid=%s&fmt=gif&url=%s&title=%s"),
        ("https://pixel.%s" % site_base(site), "/tr.gif?id=%s&dl=%s&dt=%s"),
    ])
    return "image", host + path % (digits(8), encode(page), encode(title(rng.randrange(18, 40))))


def analytics(site, page):
    """An XHR of an analytics library: many parameters, the page and the referrer percent-encoded inside."""
    base = rng.choice([
        "https://region1.google-analytics.com/g/collect",
        "https://api.amplitude.com/2/httpapi",
        "https://www.%s/analytics/collect" % site_base(site),
        "https://stats.wp.com/g.gif",
    ])
    params = [("v", "2"), ("tid", "G-" + alnum(10).upper()), ("cid", digits(9) + "." + digits(10)),
              ("dl", encode(page)), ("dr", encode("https://www.google.com/search?q=" + "+".join(rng.sample(WORDS, 4)))),
              ("dt", encode(title(rng.randrange(10, 24))))]
    while sum(len(k) + len(v) + 2 for k, v in params) < rng.randrange(600, 1500):
        params.append(("ep." + rng.choice(WORDS).encode("ascii", "ignore").decode() + alnum(2), alnum(rng.randrange(6, 40))))
    return "xmlhttprequest", base + "?" + "&".join("%s=%s" % p for p in params)


def s3_script(site, page):
    """A script kept in an S3 bucket, sometimes under the long hexadecimal keys of ad rotators."""
    form = rng.randrange(4)
    if form == 0:
        return "script", "https://s3.amazonaws.com/%s/%s" % (hexits(rng.randrange(45, 64)), hexits(rng.randrange(8, 11)))
    if form == 1:
        return "script", "https://s3.amazonaws.com/%s-assets/js/%s.min.js" % (alnum(8), alnum(6))
    if form == 2:
        return "xmlhttprequest", "https://s3.%s.amazonaws.com/%s/%s" % (rng.choice(REGIONS), hexits(48), hexits(9))
    return "script", "https://%s.s3.amazonaws.com/widget/%s/loader.js?v=%s" % (alnum(10), hexits(40), digits(6))


def gateway_script(site, page):
    """A script or call served through an API gateway."""
    url = "https://%s.execute-api.%s.amazonaws.com/%s/%s" % (
        alnum(10), rng.choice(REGIONS), rng.choice(["prod", "v1", "default"]),
        rng.choice(["script.js", "track?e=%s&u=%s" % (alnum(12), encode(page)), "%s/%s.js" % (hexits(32), alnum(8))]))
    return rng.choice(["script", "xmlhttprequest"]), url


def raw_ip(site, page):
    """Requests straight to an IP address, some of them long, as the lists' IP expressions look for."""
    first = rng.choice(["104.154", "104.197", "130.211", "35.186", "216.21", "51.195.31"])
    rest = ".".join(str(rng.randrange(256)) for _ in range(4 - first.count(".") - 1))
    path = "/%s?%s" % (alnum(rng.randrange(8, 40)), "&".join("%s=%s" % (alnum(3), alnum(rng.randrange(20, 60)))
                                                          for _ in range(rng.randrange(1, 5))))
    return rng.choice(["script", "xmlhttprequest", "image"]), "http%s://%s.%s%s" % (rng.choice(["", "s"]), first, rest, path)


KINDS = [pixel, pixel, analytics, analytics, s3_script, gateway_script, raw_ip]


def page_requests(site):
    if not site.startswith("www.") and rng.random() < 0.5:
        site = "www." + site
    page = "https://%s/%s" % (site, rng.choice(["", "news/latest", "article/%s/%s" % (digits(6), "-".join(rng.sample(WORDS[:40], 6)))]))
    requests = []
    for _ in range(rng.randrange(3, 8)):
        cpt, url = rng.choice(KINDS)(site, page)
        requests.append({"url": url, "frameUrl": page, "cpt": cpt})
    return requests


def main():
    requests = []
    while len(requests) < 300:
        requests += page_requests(rng.choice(rng.choice([SITES, LIST_SITES])))
    requests = requests[:300]
    path = pathlib.Path(__file__).parent / "data" / "tail_requests.jsonl"
    with open(path, "w") as f:
        for request in requests:
            f.write(json.dumps(request, separators=(",", ":"), ensure_ascii=False) + "\n")
    print("%d requests written to %s" % (len(requests), path))


if __name__ == "__main__":
    main()
