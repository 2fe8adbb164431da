Content-Type: multipart/mixed; boundary="===============7041470145553555086=="
MIME-Version: 1.0
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm04] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============7041470145553555086==
Content-Type: text/plain; charset="us-ascii"
MIME-Version: 1.0
Content-Transfer-Encoding: 7bit

Hello,
the files are attached.

--===============7041470145553555086==
Content-Type: application/pdf;
 Name="Quarterly financial report for the board of directors FINAL
 version.pdf"
MIME-Version: 1.0
Content-Transfer-Encoding: base64
Content-Disposition: attachment;
 filename="Quarterly financial report for the board of directors FINAL
 version.pdf"

7K1GC9zkpqEoCk3rtxBcVG/kdRkYQwjciNhfSZLrzTzomdoVa3RQqtA9NQoAjS6LhdlBYB4d1kuj
WqCsI0v8B0cnk88WDFsddC84mAM6+7lmMmXTkQBXLiD/CUKuHIqidzqtHux6R4D5zmzL4g4edH02
3tKR2UXR4/z0bsvAbYVS6S4nRSnurbJbDXHnVAimNTsZnGvLOpAVGARp9yUNOYW5EWlJr8shBmmy
o7WKHEWFrujQtCeBkptkaXrLkZvsiwSKU4zalj86AQIPHk2ShDoM1JbnS2w3w1q0JxnfKTjgAdBQ
sPU6DcbPOAxlV43lcMU5O6ls6moAQhrC92SfPzKGt0HvFG4FgNrW6xwlrm9eqA0rV0qc0SZHbpGb
Q+1cJIJHA0nXWzfQoJ2wh7wimPdYYP/GpPBf+QNTkWEqL9YOtpCUexjU6aQOI4Ke1eehH+/XgKgC
h1iGkK+HnTa1J8jXdonUVXrG2AViy0dZ7JjiysEHXh5X/p8/DcWjPhc+Q/QExlSsf3nzNQh/g353
g12eE/w6E1FcPxq++6moaFWVvikpJs3RUtFnMinKX7VKX1RXGd5tvUt7z7hdVAHCu7TTZoovyNm5
cWUI0U9cSlaWrdzR8m4k8AFSFgsPglugwSqjzVmT76NkDqxWmIjECCcC5J2WVGT8dcEvhEl1sxZg
i5M9X0qaFIn3+0lDTiyPGN3tgP1h3PQL0E4PFeFvZdNl+iDisySHKDONFQ1GkWuNhI7G74CRpNFW
Cb9nf0bFpZ3dUzjJ4Z3yJsAJ73zbNsezD80yw+Am

--===============7041470145553555086==--
