#!/usr/bin/env python3
"""Writes data/requests.jsonl: the requests that popular kinds of pages make while loading, in the shape browsers
report them. Each page loads itself, its own scripts, styles, images and API calls, shared CDNs and fonts,
embedded players, and the advertising and analytics scripts, pixels and frames typical of such sites.
Deterministic: the same file comes out every time."""
import json
import pathlib
import random

rng = random.Random(20261214)

SITES = [
    "www.dailynews-example.com", "edition.worldreport.example", "www.shopmart.example", "www.techgadgets.example",
    "www.recipebox.example", "forum.gamerhub.example", "www.travelwise.example", "www.sportscentral.example",
    "blog.devnotes.example", "www.weathernow.example", "www.moviebuzz.example", "www.financedaily.example",
    "www.homedecor.example", "news.localtimes.example", "www.carreviews.example", "www.healthline-example.org",
    "www.bookworm-store.example", "www.streamflix.example", "www.jobsboard.example", "www.realestate-hub.example",
]

THIRD_PARTY = [
    ("script", "https://www.googletagmanager.com/gtm.js?id=GTM-{ID6}"),
    ("script", "https://www.googletagmanager.com/gtag/js?id=G-{ID8}"),
    ("script", "https://www.google-analytics.com/analytics.js"),
    ("ping", "https://www.google-analytics.com/g/collect?v=2&tid=G-{ID8}&cid={NUM}.{NUM}&en=page_view&dl={PAGE}"),
    ("image", "https://www.google-analytics.com/collect?v=1&_v=j101&a={NUM}&t=pageview&dl={PAGE}"),
    ("script", "https://securepubads.g.doubleclick.net/tag/js/gpt.js"),
    ("xmlhttprequest", "https://securepubads.g.doubleclick.net/gampad/ads?iu=/{NUM}/{SITE}/home&sz=300x250&correlator={NUM}"),
    ("sub_frame", "https://tpc.googlesyndication.com/safeframe/1-0-40/html/container.html"),
    ("script", "https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js?client=ca-pub-{NUM}"),
    ("image", "https://pagead2.googlesyndication.com/pagead/gen_204?id=sodar2&v=225"),
    ("script", "https://connect.facebook.net/en_US/fbevents.js"),
    ("image", "https://www.facebook.com/tr/?id={NUM}&ev=PageView&dl={PAGE}&rl=&if=false&ts={NUM}"),
    ("script", "https://bat.bing.com/bat.js"),
    ("image", "https://bat.bing.com/action/0?ti={NUM}&Ver=2&mid={UUID}&evt=pageLoad"),
    ("script", "https://static.criteo.net/js/ld/publishertag.js"),
    ("script", "https://c.amazon-adsystem.com/aax2/apstag.js"),
    ("xmlhttprequest", "https://aax.amazon-adsystem.com/e/dtb/bid?src={NUM}&u={PAGE}&pid={ID8}"),
    ("script", "https://cdn.taboola.com/libtrc/{SITENAME}/loader.js"),
    ("script", "https://widgets.outbrain.com/outbrain.js"),
    ("script", "https://sb.scorecardresearch.com/beacon.js"),
    ("image", "https://sb.scorecardresearch.com/p?c1=2&c2={NUM}&cv=3.6&cj=1"),
    ("script", "https://cdn.segment.com/analytics.js/v1/{ID8}/analytics.min.js"),
    ("xmlhttprequest", "https://api.segment.io/v1/t"),
    ("script", "https://static.hotjar.com/c/hotjar-{NUM}.js?sv=6"),
    ("script", "https://js.hs-analytics.net/analytics/{NUM}/{NUM}.js"),
    ("script", "https://cdn.cookielaw.org/scripttemplates/otSDKStub.js"),
    ("script", "https://www.googleadservices.com/pagead/conversion_async.js"),
    ("image", "https://ib.adnxs.com/getuid?https%3A%2F%2Fsync.example%2F"),
    ("script", "https://ads.pubmatic.com/AdServer/js/pwt/{NUM}/{NUM}/pwt.js"),
    ("image", "https://pixel.quantserve.com/pixel/p-{ID8}.gif?labels=_fp.event.Default"),
    ("script", "https://cdn.krxd.net/controltag/{ID8}.js"),
    ("sub_frame", "https://www.youtube.com/embed/{ID8}?rel=0"),
    ("script", "https://www.youtube.com/iframe_api"),
    ("image", "https://i.ytimg.com/vi/{ID8}/hqdefault.jpg"),
    ("sub_frame", "https://player.vimeo.com/video/{NUM}"),
    ("stylesheet", "https://fonts.googleapis.com/css2?family=Roboto:wght@400;700&display=swap"),
    ("font", "https://fonts.gstatic.com/s/roboto/v30/KFOmCnqEu92Fr1Mu4mxK.woff2"),
    ("script", "https://cdnjs.cloudflare.com/ajax/libs/jquery/3.6.0/jquery.min.js"),
    ("script", "https://ajax.googleapis.com/ajax/libs/jqueryui/1.13.2/jquery-ui.min.js"),
    ("script", "https://cdn.jsdelivr.net/npm/swiper@8/swiper-bundle.min.js"),
    ("script", "https://unpkg.com/react@18/umd/react.production.min.js"),
    ("script", "https://www.gstatic.com/recaptcha/releases/{ID8}/recaptcha__en.js"),
    ("sub_frame", "https://www.google.com/recaptcha/api2/anchor?ar=1&k={ID8}&co={ID8}"),
    ("script", "https://maps.googleapis.com/maps/api/js?key={ID8}&libraries=places"),
    ("image", "https://maps.gstatic.com/mapfiles/api-3/images/spotlight-poi2.png"),
    ("script", "https://platform.twitter.com/widgets.js"),
    ("sub_frame", "https://platform.twitter.com/embed/Tweet.html?id={NUM}"),
    ("xmlhttprequest", "https://api.stripe.com/v1/payment_methods"),
    ("script", "https://js.stripe.com/v3/"),
    ("media", "https://video.cdn-stream.example/hls/{ID8}/720p/segment{NUM}.ts"),
    ("websocket", "wss://realtime.chat-widget.example/socket?token={ID8}"),
    ("image", "https://images.unsplash.com/photo-{NUM}?w=800&q=80"),
    ("script", "https://cdn.optimizely.com/js/{NUM}.js"),
    ("xmlhttprequest", "https://logx.optimizely.com/v1/events"),
    ("script", "https://s.pinimg.com/ct/core.js"),
    ("image", "https://ct.pinterest.com/v3/?event=init&tid={NUM}"),
    ("script", "https://snap.licdn.com/li.lms-analytics/insight.min.js"),
    ("script", "https://static.ads-twitter.com/uwt.js"),
    ("image", "https://t.co/i/adsct?txn_id={ID6}&p_id=Twitter"),
    ("script", "https://assets.adobedtm.com/{ID8}/launch-{ID8}.min.js"),
    ("xmlhttprequest", "https://dpm.demdex.net/id?d_visid_ver=5.2.0&d_orgid={ID8}@AdobeOrg"),
    ("image", "https://secure.quantserve.com/quant.js"),
    ("script", "https://cdn.amplitude.com/libs/amplitude-8.21.4-min.gz.js"),
    ("xmlhttprequest", "https://api2.amplitude.com/2/httpapi"),
    ("script", "https://widget.intercom.io/widget/{ID8}"),
    ("xmlhttprequest", "https://api-iam.intercom.io/messenger/web/ping"),
]

FIRST_PARTY = [
    ("script", "/static/js/main.{HEX}.js"),
    ("script", "/static/js/vendor.{HEX}.chunk.js"),
    ("stylesheet", "/static/css/app.{HEX}.css"),
    ("image", "/images/articles/{NUM}/hero-{NUM}.jpg?width=1200"),
    ("image", "/images/thumbs/{ID8}.webp"),
    ("image", "/assets/logo.svg"),
    ("font", "/fonts/brand-sans-regular.woff2"),
    ("xmlhttprequest", "/api/v2/articles?page={SMALL}&limit=20"),
    ("xmlhttprequest", "/api/user/session"),
    ("xmlhttprequest", "/graphql?operationName=ProductList&variables=%7B%22page%22%3A{SMALL}%7D"),
    ("image", "/ads/banner-{SMALL}.gif"),
    ("script", "/js/analytics/track.js"),
    ("xmlhttprequest", "/api/recommendations?item={NUM}"),
    ("image", "/media/products/{NUM}/{ID8}_large.jpg"),
    ("ping", "/log/event?type=view&id={NUM}"),
    ("other", "/manifest.json"),
]

CDN_FIRST = [
    ("image", "https://static.{BASE}/img/{ID8}.jpg"),
    ("script", "https://static.{BASE}/js/bundle.{HEX}.js"),
    ("image", "https://cdn.{BASE}/uploads/{NUM}/{ID8}.png"),
]


def fill(template, site):
    base = site.split(".", 1)[1] if site.startswith("www.") else site
    out = template
    replacements = {
        "{ID6}": lambda: "".join(rng.choice("ABCDEFGHJKLMNPQRSTUVWXYZ23456789") for _ in range(6)),
        "{ID8}": lambda: "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(10)),
        "{NUM}": lambda: str(rng.randrange(10**6, 10**10)),
        "{SMALL}": lambda: str(rng.randrange(1, 30)),
        "{HEX}": lambda: "%08x" % rng.getrandbits(32),
        "{UUID}": lambda: "%08x-%04x-%04x-%04x-%012x" % (rng.getrandbits(32), rng.getrandbits(16), rng.getrandbits(16),
                                                          rng.getrandbits(16), rng.getrandbits(48)),
        "{PAGE}": lambda: "https%3A%2F%2F" + site + "%2F",
        "{SITE}": lambda: base.split(".")[0],
        "{SITENAME}": lambda: base.split(".")[0].replace("-", ""),
        "{BASE}": lambda: base,
    }
    for key, make in replacements.items():
        while key in out:
            out = out.replace(key, make(), 1)
    return out


def page_requests(site):
    page = "https://%s/%s" % (site, rng.choice(["", "news/latest", "products/%d" % rng.randrange(1000, 99999),
                                                 "article/%d/story" % rng.randrange(10**5, 10**7), "search?q=shoes"]))
    requests = [{"url": page, "frameUrl": page, "cpt": "main_frame"}]
    for cpt, path in rng.sample(FIRST_PARTY, 10):
        requests.append({"url": "https://" + site + fill(path, site), "frameUrl": page, "cpt": cpt})
    for cpt, url in CDN_FIRST:
        requests.append({"url": fill(url, site), "frameUrl": page, "cpt": cpt})
    for cpt, url in rng.sample(THIRD_PARTY, 30):
        requests.append({"url": fill(url, site), "frameUrl": page, "cpt": cpt})
    return requests


def main():
    requests = []
    for _ in range(3):
        for site in SITES:
            requests += page_requests(site)
    path = pathlib.Path(__file__).parent / "data" / "requests.jsonl"
    with open(path, "w") as f:
        for request in requests:
            f.write(json.dumps(request, separators=(",", ":")) + "\n")
    print("%d requests written to %s" % (len(requests), path))


if __name__ == "__main__":
    main()
