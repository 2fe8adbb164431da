From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm09] EmailMessage test
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="===============0007038994537287696=="

--===============0007038994537287696==
Content-Type: text/plain; charset="utf-8"
Content-Transfer-Encoding: 7bit

Hello,
see the attachments.

--===============0007038994537287696==
Content-Transfer-Encoding: base64
Content-Disposition: attachment; filename="Chart.SVG"
Content-Type: image/svg+xml; name="Chart.SVG"
MIME-Version: 1.0

n8S+svunLqOwMRpX7c8Ah6ovRwrajSRU5rejtrCDqbtvB3Qa+QAPyD/QHElOXclvvbzwVsTQs0kS
6Z76NGsDedQGVgqg9j4iN8R/DuojPKOTajfIiZoCcBIXfF14ouqecoz3Ih4gSvab4EMmTtyvId1m
OgovDa9ENB5tVK0i+mWuN+zs9HDmUCHB2M33z3Xlb8Z58+1ono0EN1wSL61B19YuoIWI20C5uClv
GesPUn09LEBSltPVs5WiuLTpIlfJYn0Ku4awUtw7PTVeN7RZXh/5ZlMDeKcFfRGgzy7sOQ0tVW0D
8tDUH8ZFScmpn81P6G4biDDqXGsCJaukzHtZA65lK9+hQF2LAVEZHUFNUgtW7NFbCpYO7JxDnVwS
xalq3uKQFiIfQgo8/cv0+npI2PmpPxTIOqrFfiHHc9Lg1V9DhPCepju28TjJB6UOnWbpIcikut3T
7aEGxONZJng55i4DgylgbPRWo7UqHxchJGVFvOSoTJ9G0D+8FPoQ6QRg6NCdzE+YJXDAgHTD61EQ
6w==

--===============0007038994537287696==--
