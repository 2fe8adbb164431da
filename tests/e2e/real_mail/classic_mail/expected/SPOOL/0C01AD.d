 
 
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm02] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============9193482848049000439==
 
 
 

Hello,
the files are attached.


 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: last.bin                                          
 
begin 644 last.bin
M"P_S)MW#*&C<C7(X<6C!2*0H&`7'Q5HPT/"4:GBATXK$.L&"]5^7Z>HM14\H
-@_TH44?N6).=.6]MA0``
`
end
