Content-Type: multipart/mixed; boundary="===============2831217243682626250=="
MIME-Version: 1.0
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm06] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============2831217243682626250==
Content-Type: text/plain; charset="us-ascii"
MIME-Version: 1.0
Content-Transfer-Encoding: 7bit

Hello,
the files are attached.

--===============2831217243682626250==
Content-Type: application/octet-stream; Name="temp.txt"
MIME-Version: 1.0
Content-Transfer-Encoding: base64
Content-Disposition: attachment; filename="temp.txt"

I2nX23zmKzUXqVekhpc+L6EqQrUOSht76B7kec46xwRz4KJgnFu/GyD5tZODdGAGn8GmQriWkFgj
AiXpXIDZszmpZIqt7j5/wHAt06C8UyYCL8t2LdR+bDqhUtcTxa5H7azudg==

--===============2831217243682626250==
Content-Type: application/pdf; Name="con.pdf"
MIME-Version: 1.0
Content-Transfer-Encoding: base64
Content-Disposition: attachment; filename="con.pdf"

/eLX9b2QYEmZhFA8z9o6L4SAaUB1ngqy6D3zP2s+GB9MUkpXCCpRJrPNz0QaBJq/BdPzUrpRXqie
v/jEXYOj48YkjWwGtMOMly10leTOT+qXjgW3gioTjKHpIDYb7dgXG0AAFc2Nf9Nz627N442p8jau
nkkKAprhB4+TFJibPwxk5HWPJmmk6t+8ytsOTlFalva93R1Na/ezSyESNsPMyQZD5kBrweBRaKwq
SrI1vm4eEwXfANpI9GRSsSnpWr5ap5XgehOTH9w=

--===============2831217243682626250==
Content-Type: application/octet-stream; Name="0abc.d"
MIME-Version: 1.0
Content-Transfer-Encoding: base64
Content-Disposition: attachment; filename="0abc.d"

fYzkTHM+wS8TLdobHV9Ww2IUtfIGxcGZO/RcWYOQEVTFQLc0iDL92hrm++iYgcfwfNKIDAaNHYAs
2OC8p7n22Lp9fFmyhAd4tUQkMgHfvlrDEpFULla1lh1SyT/UnrE8TPuLoZ6BS5YdYoXVX0BJqzm8
TXYC95d2tp9eMHEYvqFe8JQ/OrVRtwzb1Xo9JbV/Y0OSJHbutSJIFJ+44YtnJH2HSyFGTHjuK2FY
dvf/CBJYo76Wfoor0xRDCHa7f2KoZVuqQb0EV0fsvibq5IUeHsBJ3IPTjc/UWh1Z3FT0xnSdaYou
a/2mStBfRNsBmGMInChq9Qj5syBbDwZEUKsGCQwTRbUgCy0nmtAI0drJdTEJZ5Xw/wm+MVMUv5ds
uhbkA/N1jTt4rp9yLVPH

--===============2831217243682626250==--
