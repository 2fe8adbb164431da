Content-Type: multipart/mixed; boundary="===============3220898775653371825=="
MIME-Version: 1.0
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm07] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============3220898775653371825==
Content-Type: multipart/related;
 boundary="===============5889686888499480318=="
MIME-Version: 1.0

--===============5889686888499480318==
Content-Type: text/html; charset="us-ascii"
MIME-Version: 1.0
Content-Transfer-Encoding: 7bit

<p>See <img src="cid:logo@example.com"></p>

--===============5889686888499480318==
Content-Type: image/png
MIME-Version: 1.0
Content-Transfer-Encoding: base64
Content-ID: <logo@example.com>

EZ0tEej837YHflpT9rKba3He8ABhP6PHxHRlSOnUgFN0g7DAnt8RsznlobFdEqSuNIJJeFZf557e
7fHAmNdMRcovdnMVGXF70rla3XXpJY/uWyqcpvJgeTHjviMZvnfsHYgUkY9tGvwQLw567MzwD7YE
KImdxcg6cyQPN9kHuecqw/6xiWBn7I/KVzCP5IUDNrOsTA7hgxtQv1c9x1b6jkeLUUS88OTxcahF
LrFmgqezFc7AhPRxe/ZjYaq//Gi3YMbJB9EKZ+egYFOTfudH5PH8/hNaIa3CETq+pDKrKrg/iklo
n0MlgAL634n1wvXVeGT6wpZAmfyw51/HPXHUjhvHyq7Ob2i+g7wfSxetNnx7YzEYJbQKw3qBa5UI
sOlPOZbaiLik6VgDXKDk

--===============5889686888499480318==--

--===============3220898775653371825==
Content-Type: application/pdf; Name="terms.pdf"
MIME-Version: 1.0
Content-Transfer-Encoding: base64
Content-Disposition: attachment; filename="terms.pdf"

Mb6Nw9G7smL6WRClFksMeBzv0GhTR4Hfw9u1Mpd9KzKhOzyty4LjZZkdI/iS32AOWNWAbbpWUnFd
79LZZ9qHc3ltPAl/sS3mafwchy06dFPE/ZgzMNnIPNI3iH7SpTeh9A57nNfFMMGNzRzbNsWKpMkW
4YVfFjYxnDps3ogd+2agz6dTWlfheZN43yD1mvtsD8QGd5jp0b60axq3Au8C1CLYO7X34C2oqSNo
CZ5quIVwYaI/Wta5wLu8HEHiRGpyLnK5eLGTud9JgZjcgPUHfrRPWkUp+cv3BSC/C1HYGO7iOObl
oNJeLbPlg972oHKgoZJMxZ9GkBmEcecJAbdFYfHwvUKBl/kCZWNCLX2ahjYIbjzq4K6gM2JW8R9z
PZxb1YijIMKp5eBwLnw4eedysPpBfspXdHinYpuxMvN0i29QhL77C8/fPO4/406cKSXlHrhrplbT
x1nU1B4xgap5TPYpxEr98R9W+UOL3eNPwnVTG2D/qVsSxIiXCj5/y535YI94Wans3MS3wrAO/zf/
nA==

--===============3220898775653371825==--
